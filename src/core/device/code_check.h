#pragma once
// Captured codes checked against a list of expected ones, the production-line use (a tester
// presses each button of a remote, the station reports). Shared by `zi516-cli monitor
// --expect` and the program's test station; each says the results in its own words.
// Pure: the caller feeds captures and time-outs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/code_record.h"

namespace zi516 {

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

// Why a capture is not the expected code: the first of these that applies. `bound` is the
// limit it broke (kHz or V), `actual` the captured value in the same unit.
struct CodeMismatch {
  enum class Kind {
    kNone,
    kFormat,
    kFullCode,
    kCarrierNotMeasured,
    kCarrierBelow,
    kCarrierAbove,
    kAmplitudeBelow
  };
  Kind kind = Kind::kNone;
  double bound = 0;
  double actual = 0;
  explicit operator bool() const { return kind != Kind::kNone; }
};
CodeMismatch FindMismatch(const ExpectedCode& expected, const CodeRecord& record);

// The same as text: "format differs", "full code differs", "carrier not measured",
// "carrier below 37.00 kHz", "carrier above 39.00 kHz", "amplitude below 0.50 V"; empty
// when it matches.
std::string MismatchText(const CodeMismatch& why);
std::string Mismatch(const ExpectedCode& expected, const CodeRecord& record);

// The check of one list. In order, each capture is judged against the next expected code:
// it passes when it matches and fails (with the reason) when it does not; either way the
// next one is awaited. In any order, a capture passes the first expected code still open
// that it matches, and a capture that matches none is an extra that fails nothing.
class CodeCheck {
 public:
  enum class Outcome { kIgnored, kPass, kFail, kExtra };
  // What one capture did: `index` is the expected code it was judged against (pass, fail).
  struct Judgement {
    Outcome outcome = Outcome::kIgnored;
    size_t index = 0;
    CodeMismatch why;
  };
  // Where an expected code stands: open until judged; what was captured for it, if anything
  // (a time-out leaves `captured` empty).
  struct Row {
    std::optional<bool> passed;
    std::optional<CodeRecord> captured;
    std::string time;
    CodeMismatch why;
  };

  CodeCheck(std::vector<ExpectedCode> expected, bool anyOrder);

  // A capture arrived at `time` (kept with the row). Ignored once the check is done.
  Judgement Captured(const CodeRecord& record, std::string_view time);
  // Nothing passed within the time allowed: in order, the awaited code fails and the next
  // is awaited; in any order, every code still open fails. Returns the codes that failed.
  std::vector<size_t> TimedOut();
  // Every expected code has its result.
  bool Done() const;
  bool AllPassed() const;
  size_t PassedCount() const;
  // In order, the code awaited next; in any order, the first code still open; none once done.
  std::optional<size_t> Awaited() const;

  bool AnyOrder() const { return anyOrder_; }
  const std::vector<ExpectedCode>& Expected() const { return expected_; }
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<ExpectedCode> expected_;
  bool anyOrder_;
  std::vector<Row> rows_;
  size_t next_ = 0;  // in order: the awaited code
};

}  // namespace zi516
