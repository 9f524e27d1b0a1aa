#include "core/device/code_record.h"

#include <algorithm>
#include <cstdio>

#include "core/base/bytes.h"

namespace zi516 {
namespace {

constexpr size_t kCarrierOffset = 12;
constexpr size_t kAmplitudeOffset = 14;
constexpr size_t kFormatOffset = 16;
constexpr size_t kFormatWidth = 51;
constexpr size_t kFullCodeOffset = 67;

// Bytes from `offset` up to the first zero, at most `maxLen`, never past the payload.
std::string TextAt(std::span<const uint8_t> payload, size_t offset, size_t maxLen) {
  std::string text;
  for (size_t i = offset; i < payload.size() && text.size() < maxLen && payload[i] != 0; ++i)
    text.push_back(static_cast<char>(payload[i]));
  return text;
}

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
  return Hundredths((static_cast<uint32_t>(millivolts) + 5) / 10, sep);
}

}  // namespace zi516
