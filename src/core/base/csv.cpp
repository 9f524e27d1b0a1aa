/*
 * Writes and reads CSV as spreadsheets do. CsvField quotes one value for output. ParseCsv makes
 * one pass over the bytes, building fields into records and counting lines for its error messages.
 * CsvColumn finds a header name's column index.
 */
#include "core/base/csv.h"

#include <algorithm>

namespace zi516 {

std::string CsvField(std::string_view text) {
  // A field without a comma, quote, CR or LF goes out as it is; otherwise `a"b` becomes `"a""b"`.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text, std::string& error) {
  // Dropping the UTF-8 byte order mark lets the first header name compare equal to its plain
  // spelling.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  size_t line = 1;
  size_t recordLine = 1;
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the current field was quoted and its closing quote seen
  // A record that is one unquoted empty field is a blank line and is dropped, while a lone `""` is
  // kept as a record with one empty field.
  auto endRecord = [&] {
    record.push_back(std::move(field));
    field.clear();
    // A line with nothing on it is no record.
    if (!(record.size() == 1 && record[0].empty() && !wasQuoted)) records.push_back(std::move(record));
    record.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote is one literal quote, and the second quote is skipped.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
          wasQuoted = true;
        }
      } else {
        // Line breaks inside a quoted field still count, so later errors name the right line;
        // recordLine keeps the line where the record began, for the unclosed-quote error.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      endRecord();
      recordLine = ++line;
    } else if (wasQuoted) {
      error = "line " + std::to_string(line) + ": text after a closing double quote";
      return std::nullopt;
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else {
      field += c;
    }
  }
  if (quoted) {
    error = "line " + std::to_string(recordLine) + ": a double quote is not closed";
    return std::nullopt;
  }
  // This closes a last record that has no line end; wasQuoted keeps a final `""` as a record.
  if (!field.empty() || !record.empty() || wasQuoted) endRecord();
  return records;
}

int CsvColumn(const std::vector<std::string>& header, std::string_view name) {
  const auto it = std::find(header.begin(), header.end(), name);
  // With duplicate names the first column wins.
  return it == header.end() ? -1 : static_cast<int>(it - header.begin());
}

}  // namespace zi516
