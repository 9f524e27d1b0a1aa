#pragma once
// Comma-separated values as spreadsheets write them: fields in double quotes may hold
// commas, line breaks and doubled quotes. Used for the lists of codes that users write or
// export, and for the simulated instrument's scripted codes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zi516 {

// One CSV field: as it is when it holds no comma, double quote, CR or LF; otherwise in
// double quotes with every double quote doubled.
std::string CsvField(std::string_view text);

// The records of `text` (UTF-8 byte order mark skipped; CR LF or LF line ends; blank lines
// skipped), each a list of its fields with quoting removed. Nullopt, with `error` set to
// "line N: ..." naming the line, when a quoted field is not closed or a quote is followed
// by something other than a comma or a line end.
std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text, std::string& error);

// The index of the column named `name` in `header`, or -1.
int CsvColumn(const std::vector<std::string>& header, std::string_view name);

}  // namespace zi516
