// The lines zi516-cli wave prints.
#include "cli/lib/wave_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zi516::cli {
namespace {

TEST(WaveSamples, ReadsLittleEndianPairsAndIgnoresAnOddByte) {
  // Bytes pair up low byte first, so 0x34, 0x12 reads as 0x1234. The seventh byte, 0x7F, has no
  // partner and is dropped.
  const std::vector<uint8_t> payload = {0x34, 0x12, 0xFF, 0x0F, 0x00, 0x00, 0x7F};
  EXPECT_EQ(WaveSamples(payload), (std::vector<uint16_t>{0x1234, 0x0FFF, 0}));
  EXPECT_TRUE(WaveSamples({}).empty());
}

TEST(WaveLine, CsvRowsLineUpWithTheHeaderAndJsonlReadsBack) {
  const std::vector<uint16_t> samples = {0, 4095, 65535};
  EXPECT_EQ(WaveHeader(false, 3), "time,s0,s1,s2");
  // JSON Lines mode has no header, so the header is empty.
  EXPECT_EQ(WaveHeader(true, 3), "");
  EXPECT_EQ(WaveLine(false, samples, "2024-03-05 07:08:09.010"), "2024-03-05 07:08:09.010,0,4095,65535");
  const auto j = nlohmann::json::parse(WaveLine(true, samples, "2024-03-05 07:08:09.010"));
  EXPECT_EQ(j.at("time"), "2024-03-05 07:08:09.010");
  EXPECT_EQ(j.at("samples").get<std::vector<uint16_t>>(), samples);
  // An empty sample list still gives the time and an empty array.
  EXPECT_EQ(WaveLine(true, {}, "t"), "{\"time\":\"t\",\"samples\":[]}");
}

}  // namespace
}  // namespace zi516::cli
