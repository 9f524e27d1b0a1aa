#pragma once
// One captured infrared code as the instrument reports it, and the texts of its row in the
// code list.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zi516 {

inline constexpr uint16_t kCarrierNotMeasured = 0xFFFF;

struct CodeRecord {
  uint16_t carrier = 0;    // units of 10 Hz; kCarrierNotMeasured when none was measured
  uint16_t amplitude = 0;  // millivolts
  std::string formatText;  // 8-bit GBK bytes, at most 50
  std::string fullCode;    // 8-bit GBK bytes
};

// Reads a record from a message payload. Nothing is read beyond the payload: a field that
// lies (partly) outside it reads as 0, and a text without its terminating zero ends at the
// payload's end (the format text also at its field's width minus one).
CodeRecord ParseCodeRecord(std::span<const uint8_t> payload);

// "38.00" for 3800: carrier / 100 with two decimals; "---" when not measured.
std::string CarrierText(uint16_t carrier, std::string_view decimalSeparator);
// Millivolts rounded to hundredths of a volt, halves up: (mV + 5) / 10 hundredths.
std::string AmplitudeText(uint16_t millivolts, std::string_view decimalSeparator);

}  // namespace zi516
