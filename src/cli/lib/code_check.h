#pragma once
// `zi516-cli monitor --expect`: captured codes checked against a list of expected ones, the
// production-line use (a tester presses each button of a remote, the station reports).
// Pure: the caller feeds captures and time-outs and prints the lines returned.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/code_record.h"

namespace zi516::cli {

// One row of the expected list: format and full code (UTF-8) must equal the capture's
// (surrounding blanks ignored); the bounds, when given, limit carrier and amplitude.
struct ExpectedCode {
  std::string format;
  std::string fullCode;
  std::optional<double> carrierMinKhz;
  std::optional<double> carrierMaxKhz;
  std::optional<double> minAmplitudeV;
};

// The expected list in `text`: CSV with the header
// `format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v` (the last three may be
// left out of the header or left empty in a row). Nullopt with `error` when the header lacks
// format or full_code, a bound is not a number, the carrier bounds are reversed, or the list
// has no rows.
std::optional<std::vector<ExpectedCode>> ParseExpectedCodes(std::string_view text, std::string& error);

// Why `record` is not `expected`: "format differs", "full code differs", "carrier not
// measured", "carrier below 37.00 kHz", "carrier above 39.00 kHz", "amplitude below 0.50 V"
// (the first that applies); empty when it matches.
std::string Mismatch(const ExpectedCode& expected, const CodeRecord& record);

// The check of one list. In order, each capture is judged against the next expected code:
// PASS when it matches, FAIL (with the reason) when it does not; either way the next one is
// awaited. In any order, a capture passes the first expected code still open that it
// matches, and a capture that matches none is reported as EXTRA without failing the check.
class CodeCheck {
 public:
  CodeCheck(std::vector<ExpectedCode> expected, bool anyOrder);

  // A capture arrived at `time`; returns the line to print ("PASS ...", "FAIL ..." or
  // "EXTRA ..."), or an empty text when the check was already done.
  std::string Captured(const CodeRecord& record, std::string_view time);
  // Nothing passed within `seconds`: in order, the awaited code fails and the next is
  // awaited; in any order, every code still open fails. Returns the lines to print.
  std::vector<std::string> TimedOut(double seconds);
  // Every expected code has its result.
  bool Done() const;
  bool AllPassed() const;
  // "3 of 4 expected codes passed".
  std::string Summary() const;

 private:
  std::string Line(bool pass, size_t index, const std::string& captured) const;

  std::vector<ExpectedCode> expected_;
  bool anyOrder_;
  std::vector<std::optional<bool>> result_;  // per expected code, once judged
  size_t next_ = 0;                          // in order: the awaited code
};

}  // namespace zi516::cli
