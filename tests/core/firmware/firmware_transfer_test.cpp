// The transfer's order, pacing and failures on a recording link, and its acceptance by the
// simulated instrument: the program's own update is taken, each broken variant refused.
#include "core/firmware/firmware_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/device/framing.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/package.h"
#include "core/sim/sim_protocol.h"
#include "support/sim_device_fixture.h"

namespace zi516 {
namespace {

// One message as the transfer handed it to the link: its type and a copy of its payload.
struct Sent {
  uint8_t type;
  std::vector<uint8_t> payload;
};

// Records sends, sleeps and what the observer is told, in one timeline.
class Recorder : public FirmwareTransferObserver {
 public:
  // The returned send fails when the front index in failAt_ equals the number of sends so far, so
  // indices must be queued in ascending order. A failed send is still recorded in sent.
  FirmwareSend Send() {
    return [this](uint8_t type, std::span<const uint8_t> payload) {
      const bool ok = failAt_.empty() || failAt_.front() != sent.size();
      if (!ok) failAt_.erase(failAt_.begin());
      events.push_back("send " + std::to_string(type) + (ok ? "" : " failed"));
      sent.push_back({type, {payload.begin(), payload.end()}});
      return ok;
    };
  }
  // Sleeps are logged in the timeline, not performed. Each tick call returns the current value and
  // then increments it. The random source always returns the fixed value random.
  FirmwarePacing Pacing() {
    return {[this](uint32_t ms) { events.push_back("sleep " + std::to_string(ms)); },
            [this] { return tick++; }, [this] { return random; }};
  }
  // The send with this index (0 = first start message) fails.
  void FailSend(size_t index) { failAt_.push_back(index); }

  // Logs end, so the timeline shows which image the transfer announced.
  void TransferBegins(const FirmwareImage& image) override {
    events.push_back("begins " + std::to_string(image.end));
  }
  void BlockBegins(uint32_t offset) override { events.push_back("block " + std::to_string(offset)); }

  std::vector<std::string> events;
  std::vector<Sent> sent;
  // Starts two below the 32-bit wrap, so the nonces of the third and fourth blocks wrap around.
  uint32_t tick = 0xFFFFFFFEu;
  uint32_t random = 0x7FFFFFF0u;

 private:
  std::vector<size_t> failAt_;
};

// end lies one byte into the fourth block, which forces a fourth, nearly empty block. Each byte
// holds the low 8 bits of its own offset, so a block carrying data from the wrong place is
// detected.
FirmwareImage FourBlockImage() {
  FirmwareImage image;
  image.bytes.assign(kFlashSize, 0);
  image.end = kFirmwareStart + 3 * kFirmwareBlockData + 1;
  for (uint32_t i = kFirmwareStart; i < image.end; ++i) image.bytes[i] = static_cast<uint8_t>(i);
  return image;
}

// The expected order: first start, 300 ms sleep, second start, then the announcement of the
// transfer and a 1000 ms sleep. Each block is announced to the observer before it is sent, and the
// end message comes last.
std::vector<std::string> Timeline(uint32_t end, int blocks, bool endMessage) {
  std::vector<std::string> t = {"send 3", "sleep 300", "send 3", "begins " + std::to_string(end),
                                "sleep 1000"};
  for (int n = 0; n < blocks; ++n) {
    t.push_back("block " + std::to_string(kFirmwareStart + n * kFirmwareBlockData));
    t.push_back("send 1");
  }
  if (endMessage) t.push_back("send 2");
  return t;
}

// The seven sends are the two starts, the four blocks and the end. The start and end messages each
// carry a single zero byte.
TEST(FirmwareTransferTest, StartsTwiceWaitsThenSendsEveryBlockAndTheEnd) {
  const FirmwareImage image = FourBlockImage();
  Recorder r;
  EXPECT_EQ(SendFirmwareImage(image, 42, r.Send(), r.Pacing(), r), FirmwareTransferResult::Sent);
  EXPECT_EQ(r.events, Timeline(image.end, 4, true));
  ASSERT_EQ(r.sent.size(), 7u);
  for (size_t i : {0u, 1u, 6u}) EXPECT_EQ(r.sent[i].payload, std::vector<uint8_t>{0}) << i;
  // Each block has its own nonce: the random number plus the tick, modulo 2^32.
  for (uint32_t n = 0; n < 4; ++n) {
    const auto& block = r.sent[2 + n].payload;
    ASSERT_EQ(block.size(), kFirmwareBlockPayload);
    EXPECT_EQ(read_u32le(block, 0), kFlashBase + kFirmwareStart + n * kFirmwareBlockData);
    // The tick is read once per block. For block 2 this gives 0xFFFFFFFE + 2, which wraps to 0, so
    // that block's nonce is exactly 0x7FFFFFF0.
    EXPECT_EQ(read_u32le(block, 8), 0x7FFFFFF0u + 0xFFFFFFFEu + n);
    const auto expected = EncodeFirmwareBlock(image, kFirmwareStart + n * kFirmwareBlockData,
                                              0x7FFFFFF0u + 0xFFFFFFFEu + n, 42);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin(), expected.end()));
  }
}

// The loss of the first start is ignored and the full transfer follows; its failed send is still
// counted in the seven. If the second start is lost, nothing further is sent.
TEST(FirmwareTransferTest, OnlyTheSecondStartDecides) {
  const FirmwareImage image = FourBlockImage();
  {
    SCOPED_TRACE("first start lost");
    Recorder r;
    r.FailSend(0);
    EXPECT_EQ(SendFirmwareImage(image, 42, r.Send(), r.Pacing(), r), FirmwareTransferResult::Sent);
    EXPECT_EQ(r.sent.size(), 7u);
  }
  {
    SCOPED_TRACE("second start lost");
    Recorder r;
    r.FailSend(1);
    EXPECT_EQ(SendFirmwareImage(image, 42, r.Send(), r.Pacing(), r), FirmwareTransferResult::NotConnected);
    EXPECT_EQ(r.events, (std::vector<std::string>{"send 3", "sleep 300", "send 3 failed"}));
  }
}

// The send with index k carries block k - 2, so the timeline holds k - 1 blocks and its last send
// is marked failed. For index 6, all four blocks are listed and the end message is marked failed.
// Nothing follows the failure in any case.
TEST(FirmwareTransferTest, ABlockOrTheEndThatCannotBeSentInterruptsTheTransfer) {
  const FirmwareImage image = FourBlockImage();
  // Send 2 is the first block, 4 the third, 5 the last; 6 is the end message (the
  // instrument lost right after the last block).
  for (size_t failing : {2u, 4u, 5u, 6u}) {
    SCOPED_TRACE(failing);
    Recorder r;
    r.FailSend(failing);
    EXPECT_EQ(SendFirmwareImage(image, 42, r.Send(), r.Pacing(), r), FirmwareTransferResult::Interrupted);
    const bool endFails = failing == 6;
    auto expected = Timeline(image.end, endFails ? 4 : static_cast<int>(failing) - 1, endFails);
    expected.back() += " failed";
    EXPECT_EQ(r.events, expected);
  }
}

// Every value must fit in 31 bits, and each of 1000 consecutive draws must differ from the one
// before it.
TEST(FirmwareTransferTest, NonceRandomNumbersHave31BitsAndVary) {
  uint32_t previous = NonceRandom31();
  int changes = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t next = NonceRandom31();
    EXPECT_LT(next, 0x80000000u);
    changes += next != previous;
    previous = next;
  }
  EXPECT_EQ(changes, 1000);
}

// --- against the simulated instrument ---

class FirmwareAcceptanceTest : public testing_support::SimDeviceTest {
 protected:
  // Builds a real image with the simulated instrument's own key. It must differ from the
  // instrument's current firmware, so that a taken update shows in the checksum.
  void SetUp() override {
    SimDeviceTest::SetUp();
    const sim::StatusRecord identity = backend.Instrument().Identity();
    serial = identity.serialNumber;
    const auto pkg =
        (std::filesystem::path(ZI516_SOURCE_DIR) / "tests/core/firmware/data/end_above_info_block.pkg")
            .string();
    const auto flash = ReadPackageEntry(pkg, 3);
    const auto info = ReadPackageEntry(pkg, 4);
    ASSERT_TRUE(flash && info);
    FirmwareBuild build =
        BuildFirmwareImageFromPackage(flash->Data(), info->Data(), DefaultInfoBlock(), identity.deviceKey);
    ASSERT_EQ(build.error, FirmwareBuildError::None);
    image = std::move(build.image);
    // If the checksums were equal, TakesTheProgramsUpdate could pass without any update being
    // applied.
    ASSERT_NE(image.checksum, backend.Instrument().FirmwareChecksum());
  }

  // The program's transfer, recorded, then edited by `edit` and written to the instrument
  // report by report as the program writes them.
  void Update(uint32_t withSerial, const std::function<void(std::vector<Sent>&)>& edit) {
    // Recording first lets each case damage the exact messages the program would send. The
    // recorder's pacing performs no sleeps, so the replay goes out at once.
    Recorder r;
    ASSERT_EQ(SendFirmwareImage(image, withSerial, r.Send(), r.Pacing(), r), FirmwareTransferResult::Sent);
    edit(r.sent);
    for (const auto& m : r.sent)
      ASSERT_TRUE(SendDeviceMessage(device.get(), true, m.type, m.payload.data(),
                                    static_cast<int32_t>(m.payload.size())));
    // Lets the instrument handle everything written before its counters and flash are read.
    backend.Instrument().Sync();
  }

  FirmwareImage image;
  uint32_t serial = 0;
};

// The instrument must finish exactly one update and accept every block. Its flash between
// kFirmwareStart and end must then equal the image.
TEST_F(FirmwareAcceptanceTest, TakesTheProgramsUpdate) {
  Update(serial, [](auto&) {});
  auto& instrument = backend.Instrument();
  EXPECT_EQ(instrument.Counters().firmwareUpdatesDone, 1u);
  EXPECT_EQ(instrument.Counters().firmwareBlocksAccepted, image.BlockCount());
  EXPECT_EQ(instrument.FirmwareChecksum(), image.checksum);
  EXPECT_EQ(instrument.FirmwareEnd(), image.end);
  const auto flash = instrument.Flash();
  EXPECT_TRUE(std::equal(image.bytes.begin() + kFirmwareStart, image.bytes.begin() + image.end,
                         flash.begin() + kFirmwareStart));
}

// The instrument is shared by all cases. Because no case may succeed, its checksum stays at the
// value read before the loop.
TEST_F(FirmwareAcceptanceTest, RefusesEveryBrokenVariant) {
  // The edits reach up to block 5 and so rely on this image having at least six blocks.
  constexpr size_t kFirstBlock = 2;  // after the two start messages
  struct Case {
    const char* name;
    uint32_t serial;
    std::function<void(std::vector<Sent>&)> edit;
  };
  const Case cases[] = {
      {"blocks out of order", serial, [](auto& s) { std::swap(s[kFirstBlock + 1], s[kFirstBlock + 2]); }},
      {"a block missing", serial, [](auto& s) { s.erase(s.begin() + kFirstBlock + 4); }},
      {"wrong percent", serial, [](auto& s) { s[kFirstBlock + 3].payload[4] += 1; }},
      {"wrong address", serial,
       [](auto& s) { write_u32le(s[kFirstBlock + 3].payload, 0, kFlashBase + kFirmwareStart + 8 * 2048); }},
      {"a data word changed", serial, [](auto& s) { s[kFirstBlock + 5].payload[100] ^= 0x10; }},
      {"scrambled for another instrument", serial + 1, [](auto&) {}},
  };
  auto& instrument = backend.Instrument();
  const uint32_t before = instrument.FirmwareChecksum();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failed = instrument.Counters().firmwareUpdatesFailed;
    Update(c.serial, c.edit);
    EXPECT_EQ(instrument.Counters().firmwareUpdatesFailed, failed + 1);
    EXPECT_EQ(instrument.FirmwareChecksum(), before);
  }
  // No case may have been taken as a completed update.
  EXPECT_EQ(instrument.Counters().firmwareUpdatesDone, 0u);
}

}  // namespace
}  // namespace zi516
