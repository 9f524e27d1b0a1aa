#include "core/device/code_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/sim/sim_content.h"

namespace zi516 {
namespace {

TEST(CodeRecordText, CarrierColumn) {
  const struct {
    uint16_t carrier;
    const char* text;
  } cases[] = {{3800, "38.00"}, {3667, "36.67"}, {1, "0.01"}, {0, "0.00"}, {65534, "655.34"}, {0xFFFF, "---"}};
  for (const auto& c : cases) EXPECT_EQ(CarrierText(c.carrier, "."), c.text) << c.carrier;
}

TEST(CodeRecordText, AmplitudeColumnRoundsHalvesUp) {
  const struct {
    uint16_t mv;
    const char* text;
  } cases[] = {{1500, "1.50"}, {1234, "1.23"}, {1235, "1.24"}, {90, "0.09"}, {4, "0.00"}, {5, "0.01"}, {65535, "65.54"}};
  for (const auto& c : cases) EXPECT_EQ(AmplitudeText(c.mv, "."), c.text) << c.mv;
}

TEST(CodeRecordText, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(CarrierText(3667, ","), "36,67");
  EXPECT_EQ(AmplitudeText(1234, "\xD9\xAB"), "1\xD9\xAB" "23");  // a multi-byte separator
}

TEST(CodeRecordParse, ReadsWhatTheInstrumentWrites) {
  sim::CapturedCode in;
  in.carrier = 3800;
  in.amplitude = 1500;
  in.format = "NEC";
  in.fullCode = "00FF:12ED";
  in.sequence = 0xFFFFFFFF;  // the leading bytes the program does not read
  const std::vector<uint8_t> wire = sim::EncodeCodeRecord(in);
  ASSERT_EQ(wire.size(), 67u + 9 + 1);
  EXPECT_EQ(wire[12], 0xD8);  // 3800 = 0x0ED8, little-endian
  EXPECT_EQ(wire[13], 0x0E);
  const CodeRecord out = ParseCodeRecord(wire);
  EXPECT_EQ(out.carrier, 3800);
  EXPECT_EQ(out.amplitude, 1500);
  EXPECT_EQ(out.formatText, "NEC");
  EXPECT_EQ(out.fullCode, "00FF:12ED");
}

TEST(CodeRecordParse, NeverReadsPastThePayload) {
  // A full record whose tail the payload length cuts off: every read must stop at the cut.
  std::vector<uint8_t> buf(200, 'X');
  buf[12] = 0x10; buf[13] = 0x27;  // carrier 10000
  buf[14] = 0xE8; buf[15] = 0x03;  // amplitude 1000
  const struct {
    size_t length;
    uint16_t carrier, amplitude;
    size_t formatLen, fullLen;
  } cases[] = {
      {0, 0, 0, 0, 0},       // empty payload
      {13, 0, 0, 0, 0},      // carrier cut in half
      {15, 10000, 0, 0, 0},  // amplitude cut in half
      {20, 10000, 1000, 4, 0},
      {67, 10000, 1000, 50, 0},  // unterminated format text: field width minus one
      {80, 10000, 1000, 50, 13}, // unterminated full code: ends at the payload's end
  };
  for (const auto& c : cases) {
    const CodeRecord r = ParseCodeRecord(std::span(buf.data(), c.length));
    EXPECT_EQ(r.carrier, c.carrier) << c.length;
    EXPECT_EQ(r.amplitude, c.amplitude) << c.length;
    EXPECT_EQ(r.formatText.size(), c.formatLen) << c.length;
    EXPECT_EQ(r.fullCode.size(), c.fullLen) << c.length;
  }
}

}  // namespace
}  // namespace zi516
