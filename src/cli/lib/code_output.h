#pragma once
// The rows that `zi516-cli monitor` prints for each captured code, in its three output
// formats. Pure functions: the caller supplies the record and the time of arrival.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/csv.h"
#include "core/device/code_record.h"

namespace zi516::cli {

enum class MonitorFormat { Text, Csv, Jsonl };

// The format named `name` ("text", "csv" or "jsonl"); nullopt for any other name.
std::optional<MonitorFormat> ParseMonitorFormat(std::string_view name);

// The line printed before the first row (without a line feed); empty for jsonl.
std::string HeaderLine(MonitorFormat format);

// One output line for `record` arrived at `time` (without a line feed). Texts are decoded
// from GBK for display, with undecodable bytes as U+FFFD.
// - csv: time,format,carrier_khz,amplitude_v,full_code; "." separates the decimals; the
//   carrier field is empty when no carrier was measured.
// - jsonl: one object with those keys; carrier_khz and amplitude_v are numbers with two
//   decimals (carrier_khz null when not measured).
// - text: aligned columns, "---" for a carrier not measured; control characters of the
//   instrument's texts show as '?' so one code stays one line and cannot steer a terminal.
std::string CodeLine(MonitorFormat format, const CodeRecord& record, std::string_view time);

// A log line of the instrument for the terminal: the payload's bytes up to the first zero,
// decoded from GBK (lossy), control characters shown as '?'.
std::string LogLineText(std::string_view payload);

// Columns a terminal gives `utf8` (East Asian wide characters count two).
size_t DisplayWidth(std::string_view utf8);

// A number of seconds above 0 (decimals allowed, at most 1e9) for option `name`; nullopt
// with `error` naming the option and the value otherwise.
std::optional<double> ParseSeconds(const std::string& name, const std::string& value, std::string& error);

// Options of `zi516-cli monitor`.
struct MonitorOptions {
  MonitorFormat format = MonitorFormat::Text;
  std::optional<unsigned long> count;  // stop after this many codes
  std::optional<double> seconds;       // stop after this many seconds
  // --expect: check the captures against the list in this file instead of printing them.
  std::optional<std::string> expectPath;
  double timeoutSeconds = 30;  // the longest wait for the next expected code
  bool anyOrder = false;
};

// Parses the words after "monitor": --count N (N ≥ 1), --seconds S (S > 0, decimals
// allowed), --format text|csv|jsonl, each as "--opt value" or "--opt=value"; or, for a
// check, --expect FILE with --timeout S (as --seconds) and the flag --any-order, which do
// not combine with the first three. Returns the
// options, or nullopt with `error` set to the reason.
std::optional<MonitorOptions> ParseMonitorArgs(const std::vector<std::string>& args, std::string& error);

}  // namespace zi516::cli
