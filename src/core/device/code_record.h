#pragma once
// One captured infrared code as the instrument reports it, and the texts of its row in the
// code list.
#include <chrono>
#include <cstdint>
#include <ctime>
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

// "YYYY-MM-DD HH:MM:SS.mmm" of a broken-down local time and its milliseconds (0..999;
// values outside are clamped): the arrival time kept with each code.
std::string ArrivalTimeText(const std::tm& local, int millisecond);
// The same for a point in time, in the process's local time zone. Returns an empty text
// when the time cannot be broken down.
std::string LocalArrivalTime(std::chrono::system_clock::time_point when);

// The CSV form of captured codes, shared by every export: the header row
// "time,format,carrier_khz,amplitude_v,full_code" and one row for `record` arrived at
// `time` (no line feed). Texts are decoded from GBK (undecodable bytes as U+FFFD); "."
// separates the decimals; the carrier field is empty when no carrier was measured.
std::string CodeCsvHeader();
std::string CodeCsvRow(const CodeRecord& record, std::string_view time);

}  // namespace zi516
