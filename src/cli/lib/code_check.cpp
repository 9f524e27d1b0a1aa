/*
 * Reads the expected-code list from CSV and judges captured codes against it, with one result slot
 * per expected code. ParseExpectedCodes trims each field and parses the optional carrier and
 * amplitude bounds. Mismatch compares a capture with one expected code and names the first
 * difference. CodeCheck runs each capture through Mismatch: in order it consumes the code at
 * next_, and in any order it takes the first open code that matches. Done, AllPassed and Summary
 * only read result_.
 */
#include "cli/lib/code_check.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/lib/code_output.h"
#include "core/base/csv.h"
#include "core/base/gbk.h"

namespace zi516::cli {
namespace {

// Strips spaces and tabs at both ends; an all-blank string gives an empty view.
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
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole trimmed text must be consumed, so "38k" fails; infinities, NaN and negatives are
  // rejected too.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v) || v < 0) return false;
  bound = v;
  return true;
}

// Two decimals for the reasons: 38 prints as "38.00".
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
  // A negative index means the header lacks that column. Only format and full_code are required; a
  // missing bound column yields empty fields and so no bound.
  const int format = CsvColumn(header, "format");
  const int fullCode = CsvColumn(header, "full_code");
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
  // Row 0 is the header, so r is the 1-based code number used in error messages.
  for (size_t r = 1; r < records->size(); ++r) {
    const auto& row = (*records)[r];
    // A missing column or a short row reads as an empty field.
    auto field = [&](int column) {
      return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::string();
    };
    ExpectedCode code;
    code.format = std::string(Trimmed(field(format)));
    code.fullCode = std::string(Trimmed(field(fullCode)));
    std::optional<double>* bounds[] = {&code.carrierMinKhz, &code.carrierMaxKhz, &code.minAmplitudeV};
    // columns, names and bounds are parallel arrays and must stay in the same order.
    for (size_t b = 0; b < 3; ++b) {
      if (!ParseBound(field(columns[b]), *bounds[b])) {
        error = "code " + std::to_string(r) + ": " + names[b] + " '" + field(columns[b]) +
                "' is not a number of at least 0";
        return std::nullopt;
      }
    }
    // Equal bounds are allowed; only a minimum above the maximum is rejected.
    if (code.carrierMinKhz && code.carrierMaxKhz && *code.carrierMinKhz > *code.carrierMaxKhz) {
      error = "code " + std::to_string(r) + ": carrier_min_khz is above carrier_max_khz";
      return std::nullopt;
    }
    list.push_back(std::move(code));
  }
  // A header with no rows gets the same message as an empty file.
  if (list.empty()) {
    error = "the list is empty (it needs a header row and at least one code)";
    return std::nullopt;
  }
  return list;
}

std::string Mismatch(const ExpectedCode& expected, const CodeRecord& record) {
  // Checks run in this order and the first failing one is returned. The capture's GBK texts are
  // decoded and trimmed here, while the expected texts were trimmed when parsed.
  if (Trimmed(GbkToUtf8Lossy(record.formatText)) != expected.format) return "format differs";
  if (Trimmed(GbkToUtf8Lossy(record.fullCode)) != expected.fullCode) return "full code differs";
  if ((expected.carrierMinKhz || expected.carrierMaxKhz) && record.carrier == kCarrierNotMeasured)
    return "carrier not measured";
  // The carrier is in hundredths of a kHz: 3810 becomes 38.10.
  const double carrier = record.carrier / 100.0;
  if (expected.carrierMinKhz && carrier < *expected.carrierMinKhz - kTolerance)
    return "carrier below " + Decimals(*expected.carrierMinKhz) + " kHz";
  if (expected.carrierMaxKhz && carrier > *expected.carrierMaxKhz + kTolerance)
    return "carrier above " + Decimals(*expected.carrierMaxKhz) + " kHz";
  // Amplitude is in thousandths of a volt: 500 becomes 0.5, which meets a minimum of 0.50.
  if (expected.minAmplitudeV && record.amplitude / 1000.0 < *expected.minAmplitudeV - kTolerance)
    return "amplitude below " + Decimals(*expected.minAmplitudeV) + " V";
  return {};
}

// Every result starts empty, meaning not yet judged.
CodeCheck::CodeCheck(std::vector<ExpectedCode> expected, bool anyOrder)
    : expected_(std::move(expected)), anyOrder_(anyOrder), result_(expected_.size()) {}

std::string CodeCheck::Line(bool pass, size_t index, const std::string& captured) const {
  const ExpectedCode& e = expected_[index];
  return std::string(pass ? "PASS" : "FAIL") + "  " + std::to_string(index + 1) + "/" +
         std::to_string(expected_.size()) + "  " + e.format + " " + e.fullCode + "  <-  " + captured;
}

std::string CodeCheck::Captured(const CodeRecord& record, std::string_view time) {
  if (Done()) return {};
  const std::string captured = CodeLine(MonitorFormat::Text, record, time);
  if (!anyOrder_) {
    // In order, each capture consumes the awaited code whether it passes or fails. Codes before
    // next_ are all judged, so while the check is not done an unjudged code remains at or after
    // next_.
    const size_t index = next_++;
    const std::string why = Mismatch(expected_[index], record);
    result_[index] = why.empty();
    return Line(why.empty(), index, why.empty() ? captured : captured + "  (" + why + ")");
  }
  for (size_t i = 0; i < expected_.size(); ++i) {
    // A code already judged, passed or failed, is never matched again.
    if (!result_[i] && Mismatch(expected_[i], record).empty()) {
      result_[i] = true;
      return Line(true, i, captured);
    }
  }
  // A capture matching no open code changes no result.
  return "EXTRA  " + captured;
}

std::vector<std::string> CodeCheck::TimedOut(double seconds) {
  std::vector<std::string> lines;
  const std::string nothing = "nothing within " + Decimals(seconds) + " s";
  // Starting at next_ and breaking after one line limits the in-order case to the awaited code.
  // Advancing next_ then moves the check on to the following code.
  for (size_t i = anyOrder_ ? 0 : next_; i < expected_.size(); ++i) {
    if (result_[i]) continue;
    result_[i] = false;
    lines.push_back(Line(false, i, nothing));
    if (!anyOrder_) {
      next_ = i + 1;
      break;
    }
  }
  return lines;
}

// A code counts as done once judged, whether it passed or failed.
bool CodeCheck::Done() const {
  for (const auto& r : result_)
    if (!r) return false;
  return true;
}

bool CodeCheck::AllPassed() const {
  for (const auto& r : result_)
    if (!r || !*r) return false;
  return true;
}

std::string CodeCheck::Summary() const {
  size_t passed = 0;
  for (const auto& r : result_) passed += r && *r ? 1 : 0;
  return std::to_string(passed) + " of " + std::to_string(expected_.size()) + " expected codes passed";
}

}  // namespace zi516::cli
