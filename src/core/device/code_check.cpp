/*
 * Parses a CSV list of expected codes and judges captured records against it. ParseExpectedCodes
 * looks columns up by header name, so extra or reordered columns are fine, and builds one
 * ExpectedCode per data row. FindMismatch compares one capture with one entry in a fixed order
 * (format, full code, carrier, amplitude) and reports only the first failure. CodeCheck keeps one
 * Row per expected code, whose optional `passed` stays empty while the code is open, and Captured
 * and TimedOut fill these in.
 */
#include "core/device/code_check.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/base/csv.h"
#include "core/base/gbk.h"

namespace zi516 {
namespace {

// Strips spaces and tabs at both ends; a field that is all blanks gives an empty view.
std::string_view Trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An empty field is no bound; anything else must be a finite number of at least 0.
bool ParseBound(const std::string& field, std::optional<double>& bound) {
  const std::string_view text = Trimmed(field);
  if (text.empty()) return true;
  double v = 0;
  // The whole field must be consumed, so "38.1 kHz" fails; "inf" and "nan" parse here but are
  // rejected by the finiteness test, and negatives by the last test.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v) || v < 0) return false;
  bound = v;
  return true;
}

// Two decimals, so a bound of 38.1 reads as "38.10".
std::string Decimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The instrument's values are whole hundredths of a kHz and thousandths of a volt; a small
// tolerance keeps a bound written as 38.1 from missing a carrier of 38.10 by rounding.
constexpr double kTolerance = 1e-9;

}  // namespace

std::optional<std::vector<ExpectedCode>> ParseExpectedCodes(std::string_view text, std::string& error) {
  const auto records = ParseCsv(text, error);
  if (!records) return std::nullopt;
  if (records->empty()) {
    error = "the list is empty (it needs a header row and at least one code)";
    return std::nullopt;
  }
  const auto& header = records->front();
  const int format = CsvColumn(header, "format");
  const int fullCode = CsvColumn(header, "full_code");
  // An optional column missing from the header gives -1, for which field() returns an empty
  // string, meaning no bound.
  const int columns[] = {CsvColumn(header, "carrier_min_khz"), CsvColumn(header, "carrier_max_khz"),
                         CsvColumn(header, "min_amplitude_v")};
  const char* names[] = {"carrier_min_khz", "carrier_max_khz", "min_amplitude_v"};
  if (format < 0 || fullCode < 0) {
    error =
        "the header row names no format or no full_code column "
        "(format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v)";
    return std::nullopt;
  }
  std::vector<ExpectedCode> list;
  // r counts data rows from 1, so "code N" in an error is the row's position in the list; blank
  // lines skipped by ParseCsv make it differ from the file line.
  for (size_t r = 1; r < records->size(); ++r) {
    const auto& row = (*records)[r];
    auto field = [&](int column) {
      // A short row reads its missing trailing fields as empty.
      return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::string();
    };
    ExpectedCode code;
    code.format = std::string(Trimmed(field(format)));
    code.fullCode = std::string(Trimmed(field(fullCode)));
    std::optional<double>* bounds[] = {&code.carrierMinKhz, &code.carrierMaxKhz, &code.minAmplitudeV};
    for (size_t b = 0; b < 3; ++b) {
      if (!ParseBound(field(columns[b]), *bounds[b])) {
        error = "code " + std::to_string(r) + ": " + names[b] + " '" + field(columns[b]) +
                "' is not a number of at least 0";
        return std::nullopt;
      }
    }
    if (code.carrierMinKhz && code.carrierMaxKhz && *code.carrierMinKhz > *code.carrierMaxKhz) {
      error = "code " + std::to_string(r) + ": carrier_min_khz is above carrier_max_khz";
      return std::nullopt;
    }
    list.push_back(std::move(code));
  }
  // A file with only a header row ends here.
  if (list.empty()) {
    error = "the list is empty (it needs a header row and at least one code)";
    return std::nullopt;
  }
  return list;
}

CodeMismatch FindMismatch(const ExpectedCode& expected, const CodeRecord& record) {
  using Kind = CodeMismatch::Kind;
  // The capture's GBK bytes are decoded lossily and trimmed; the expected side was trimmed when
  // parsed.
  if (Trimmed(GbkToUtf8Lossy(record.formatText)) != expected.format) return {Kind::kFormat};
  if (Trimmed(GbkToUtf8Lossy(record.fullCode)) != expected.fullCode) return {Kind::kFullCode};
  // An unmeasured carrier fails only when a carrier bound is given.
  if ((expected.carrierMinKhz || expected.carrierMaxKhz) && record.carrier == kCarrierNotMeasured)
    return {Kind::kCarrierNotMeasured};
  // Carrier is in hundredths of a kHz (3810 gives 38.10) and amplitude in thousandths of a volt
  // (500 gives 0.5).
  const double carrier = record.carrier / 100.0;
  if (expected.carrierMinKhz && carrier < *expected.carrierMinKhz - kTolerance)
    return {Kind::kCarrierBelow, *expected.carrierMinKhz, carrier};
  if (expected.carrierMaxKhz && carrier > *expected.carrierMaxKhz + kTolerance)
    return {Kind::kCarrierAbove, *expected.carrierMaxKhz, carrier};
  const double amplitude = record.amplitude / 1000.0;
  if (expected.minAmplitudeV && amplitude < *expected.minAmplitudeV - kTolerance)
    return {Kind::kAmplitudeBelow, *expected.minAmplitudeV, amplitude};
  return {};
}

std::string MismatchText(const CodeMismatch& why) {
  using Kind = CodeMismatch::Kind;
  switch (why.kind) {
    case Kind::kNone:
      return {};
    case Kind::kFormat:
      return "format differs";
    case Kind::kFullCode:
      return "full code differs";
    case Kind::kCarrierNotMeasured:
      return "carrier not measured";
    case Kind::kCarrierBelow:
      return "carrier below " + Decimals(why.bound) + " kHz";
    case Kind::kCarrierAbove:
      return "carrier above " + Decimals(why.bound) + " kHz";
    case Kind::kAmplitudeBelow:
      return "amplitude below " + Decimals(why.bound) + " V";
  }
  return {};
}

std::string Mismatch(const ExpectedCode& expected, const CodeRecord& record) {
  return MismatchText(FindMismatch(expected, record));
}

CodeCheck::CodeCheck(std::vector<ExpectedCode> expected, bool anyOrder)
    : expected_(std::move(expected)), anyOrder_(anyOrder), rows_(expected_.size()) {}

CodeCheck::Judgement CodeCheck::Captured(const CodeRecord& record, std::string_view time) {
  // Once nothing is open there is nothing to judge. While a row is open in order mode, next_ still
  // indexes a valid row.
  if (Done()) return {};
  auto judge = [&](size_t index, CodeMismatch why) {
    Row& row = rows_[index];
    row.passed = !why;
    row.captured = record;
    row.time = std::string(time);
    row.why = why;
    return Judgement{why ? Outcome::kFail : Outcome::kPass, index, why};
  };
  if (!anyOrder_) {
    // In order, the capture is spent on the awaited code whether it matches or not.
    const size_t index = next_++;
    return judge(index, FindMismatch(expected_[index], record));
  }
  for (size_t i = 0; i < expected_.size(); ++i) {
    // In any order, a capture only ever passes a row; one that matches no open row returns kExtra
    // with index 0 and changes nothing.
    if (!rows_[i].passed && !FindMismatch(expected_[i], record)) return judge(i, {});
  }
  return Judgement{Outcome::kExtra, 0, {}};
}

std::vector<size_t> CodeCheck::TimedOut() {
  std::vector<size_t> failed;
  // In order, the scan starts at the awaited code, fails just that one and advances next_; in any
  // order it fails every open row. `captured` stays empty either way.
  for (size_t i = anyOrder_ ? 0 : next_; i < expected_.size(); ++i) {
    if (rows_[i].passed) continue;
    rows_[i].passed = false;
    failed.push_back(i);
    if (!anyOrder_) {
      next_ = i + 1;
      break;
    }
  }
  return failed;
}

// Done needs every row judged, passed or failed.
bool CodeCheck::Done() const {
  for (const auto& r : rows_)
    if (!r.passed) return false;
  return true;
}

bool CodeCheck::AllPassed() const {
  // AllPassed also needs every judgement to be a pass, so an open row counts against it.
  for (const auto& r : rows_)
    if (!r.passed || !*r.passed) return false;
  return true;
}

size_t CodeCheck::PassedCount() const {
  size_t passed = 0;
  for (const auto& r : rows_) passed += r.passed && *r.passed ? 1 : 0;
  return passed;
}

std::optional<size_t> CodeCheck::Awaited() const {
  // In order, the awaited code is next_, and nullopt once it passes the end.
  if (!anyOrder_) return next_ < expected_.size() ? std::optional<size_t>(next_) : std::nullopt;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].passed) return i;
  return std::nullopt;
}

}  // namespace zi516
