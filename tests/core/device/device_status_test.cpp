/*
 * Checks the instrument's status record. SampleStatus fills a few words and a date text at byte
 * 36. The simulator's ScrambleStatus produces the wire form, which UnscrambleStatus must undo for
 * each nonce tried. DeviceInfoText, FirmwareDate, Empty and Clear are then read against held and
 * empty records.
 */
#include "core/device/device_status.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/base/protocol_constants.h"
#include "core/sim/sim_protocol.h"

namespace zi516 {
namespace {

DeviceStatus SampleStatus() {
  DeviceStatus s;
  s.SetWord(1, 12345);
  s.SetWord(5, 105);
  s.SetWord(6, 210);
  s.SetWord(7, 20107);
  s.SetWord(8, 0xDEADBEEF);
  std::memcpy(s.bytes.data() + 36, "2019-06-24", 11);
  return s;
}

TEST(DeviceStatus, UnscrambleUndoesTheInstrumentsScrambling) {
  // The nonces cover zero, the top bit alone, all ones and a mixed value.
  for (uint32_t nonce : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u}) {
    const DeviceStatus plain = SampleStatus();
    DeviceStatus wire;
    wire.bytes = sim::ScrambleStatus(plain.bytes, nonce, kStatusAddend);  // as the instrument sends it
    EXPECT_NE(wire.bytes, plain.bytes);
    UnscrambleStatus(wire, nonce);
    EXPECT_EQ(wire.bytes, plain.bytes) << nonce;
  }
}

TEST(DeviceStatus, UnscrambleSubtractsTheAddendThenXors) {
  DeviceStatus s;
  // Built as the instrument would: xor with the nonce first, then add kStatusAddend, so
  // unscrambling must subtract before it xors to get 0x0000FFFF back.
  s.SetWord(0, (0x0000FFFFu ^ 0x0F0F0F0Fu) + kStatusAddend);
  UnscrambleStatus(s, 0x0F0F0F0F);
  EXPECT_EQ(s.Word(0), 0x0000FFFFu);
}

TEST(DeviceStatus, InfoTextOfAnEmptyRecord) {
  EXPECT_EQ(DeviceInfoText(DeviceStatus{}),
            "        序 列 号: 0000000000\n\n        硬件版本: 0.00\n\n        Bios版本: 0.00\n\n"
            "        固件版本: 0.00.00\n\n        固件日期: \n");
}

TEST(DeviceStatus, InfoTextOfAHeldRecord) {
  EXPECT_EQ(DeviceInfoText(SampleStatus()),
            "        序 列 号: 0000012345\n\n        硬件版本: 1.05\n\n        Bios版本: 2.10\n\n"
            "        固件版本: 2.01.07\n\n        固件日期: 2019-06-24\n");
}

TEST(DeviceStatus, DateWithoutZeroIsCutToElevenBytes) {
  DeviceStatus s;
  // Twelve non-zero bytes from offset 36 with no terminator: FirmwareDate stops after eleven.
  std::memset(s.bytes.data() + 36, 'A', 12);
  EXPECT_EQ(s.FirmwareDate(), std::string(11, 'A'));
}

TEST(DeviceStatus, EmptyMeansSerialZero) {
  DeviceStatus s = SampleStatus();
  EXPECT_FALSE(s.Empty());
  s.Clear();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.DeviceKey(0), 0);
}

}  // namespace
}  // namespace zi516
