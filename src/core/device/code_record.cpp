/*
 * Decodes a captured-code payload into a CodeRecord and renders its fields as display and CSV
 * text. ParseCodeRecord reads fixed offsets through bounds-checked helpers, so a short payload
 * gives zeros and empty texts instead of reading past its end. The text helpers turn raw units
 * into two-decimal numbers, and LocalArrivalTime feeds ArrivalTimeText for the row's time column.
 */
#include "core/device/code_record.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/base/bytes.h"
#include "core/base/csv.h"
#include "core/base/gbk.h"

namespace zi516 {
namespace {

constexpr size_t kCarrierOffset = 12;
constexpr size_t kAmplitudeOffset = 14;
constexpr size_t kFormatOffset = 16;
// The format field spans bytes 16..66 and ends where the full code begins. One byte is kept for
// its terminating zero, so at most 50 characters are taken.
constexpr size_t kFormatWidth = 51;
constexpr size_t kFullCodeOffset = 67;

// Bytes from `offset` up to the first zero, at most `maxLen`, never past the payload.
std::string TextAt(std::span<const uint8_t> payload, size_t offset, size_t maxLen) {
  std::string text;
  // An offset at or past the payload's end yields an empty text.
  for (size_t i = offset; i < payload.size() && text.size() < maxLen && payload[i] != 0; ++i)
    text.push_back(static_cast<char>(payload[i]));
  return text;
}

// Splits the value into whole units and a zero-padded two-digit remainder: 3805 with "." gives
// "38.05", and 7 gives "0.07".
std::string Hundredths(uint32_t value, std::string_view sep) {
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", value % 100);
  return std::to_string(value / 100) + std::string(sep) + frac;
}

}  // namespace

CodeRecord ParseCodeRecord(std::span<const uint8_t> payload) {
  CodeRecord r;
  r.carrier = read_u16le(payload, kCarrierOffset).value_or(0);
  r.amplitude = read_u16le(payload, kAmplitudeOffset).value_or(0);
  r.formatText = TextAt(payload, kFormatOffset, kFormatWidth - 1);
  r.fullCode = TextAt(payload, kFullCodeOffset, SIZE_MAX);
  return r;
}

std::string CarrierText(uint16_t carrier, std::string_view sep) {
  if (carrier == kCarrierNotMeasured) return "---";
  return Hundredths(carrier, sep);
}

std::string AmplitudeText(uint16_t millivolts, std::string_view sep) {
  // The widening to uint32_t keeps 65535 + 5 from wrapping. For example, 3304 mV gives 330 and
  // "3.30", while 3305 mV gives 331 and "3.31".
  return Hundredths((static_cast<uint32_t>(millivolts) + 5) / 10, sep);
}

std::string ArrivalTimeText(const std::tm& t, int millisecond) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, std::clamp(millisecond, 0, 999));
  return buf;
}

std::string LocalArrivalTime(std::chrono::system_clock::time_point when) {
  // Flooring rather than truncating keeps the remainder non-negative for times before the epoch,
  // so ms stays within 0..999.
  const auto secs = std::chrono::floor<std::chrono::seconds>(when);
  const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(when - secs).count());
  const std::time_t tt = std::chrono::system_clock::to_time_t(secs);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &tt) != 0) return {};
#else
  if (localtime_r(&tt, &local) == nullptr) return {};
#endif
  return ArrivalTimeText(local, ms);
}

std::string CodeCsvHeader() { return "time,format,carrier_khz,amplitude_v,full_code"; }

std::string CodeCsvRow(const CodeRecord& record, std::string_view time) {
  // An unmeasured carrier leaves the CSV field empty instead of CarrierText's "---", so the column
  // holds only numbers.
  const std::string carrier = record.carrier != kCarrierNotMeasured ? CarrierText(record.carrier, ".") : "";
  return CsvField(time) + "," + CsvField(GbkToUtf8Lossy(record.formatText)) + "," + carrier + "," +
         AmplitudeText(record.amplitude, ".") + "," + CsvField(GbkToUtf8Lossy(record.fullCode));
}

}  // namespace zi516
