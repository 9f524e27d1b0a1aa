#pragma once
// A small parser of HID report descriptors: just enough to learn how long a device's
// input reports are, as the platform's HID capabilities state it on Windows.
#include <cstdint>
#include <optional>
#include <span>

namespace zi516 {

struct InputReportInfo {
  // Bytes of the largest input report plus one for the report-ID byte (which is counted
  // even when the device numbers no reports); 0 when the descriptor has no Input items.
  uint16_t inputReportLength = 0;
  // True when the descriptor declares report IDs (input reports then start with one).
  bool usesReportIds = false;
};

// Parses `descriptor`. Returns nullopt when it is malformed: an item runs past the end,
// Pop without Push, Push nested too deep, or a report larger than 65535 bytes.
std::optional<InputReportInfo> ParseInputReportInfo(std::span<const uint8_t> descriptor);

}  // namespace zi516
