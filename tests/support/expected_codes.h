#pragma once
// Small builders for tests of the check against an expected list: a capture and a list
// written as the CSV rows below the full header.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/device/code_check.h"
#include "core/device/code_record.h"

namespace zi516::testing_support {

inline constexpr const char* kCaptureTime = "2024-03-05 07:08:09.010";
inline constexpr const char* kExpectedHeader =
    "format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v\n";

// A capture; the carrier in 10 Hz and the amplitude in mV, as the instrument sends them.
inline CodeRecord Capture(std::string format, std::string full, uint16_t carrier = 3800,
                          uint16_t amplitude = 2500) {
  return CodeRecord{carrier, amplitude, std::move(format), std::move(full)};
}

// The list of `rows` under the full header; a list that does not parse fails the test.
inline std::vector<ExpectedCode> ExpectedList(const std::string& rows) {
  std::string error;
  auto list = ParseExpectedCodes(kExpectedHeader + rows, error);
  EXPECT_TRUE(list) << error;
  return list.value_or(std::vector<ExpectedCode>{});
}

}  // namespace zi516::testing_support
