// The simulated instrument driven through the device interface, as the program drives it,
// on a manual clock: nothing here waits for real time except the short read timeouts.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "core/base/bytes.h"
#include "core/base/protocol_constants.h"
#include "core/device/framing.h"
#include "core/firmware/image_checksum.h"
#include "core/sim/backend_factory.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_script.h"

namespace zi516::sim {
namespace {

// One message as read back from the instrument. The type comes from header word 16. The payload is
// cut to the header's length word at 8. checksumOk records whether the byte sum of that payload
// equals header word 12.
struct Message {
  uint32_t type = 0;
  std::vector<uint8_t> payload;
  bool checksumOk = false;
};

// Each test starts with a plugged instrument and an open handle to it. The instrument runs on a
// manual clock that starts at 1000 ms, so timed behaviour moves only through Advance. changes_
// counts the backend's change callbacks.
class SimFixture : public ::testing::Test {
 protected:
  // clock_ is declared before backend_, so it is built first and the backend receives a live
  // clock; reordering those fields would hand the backend an empty pointer.
  SimFixture() : clock_(std::make_shared<ManualSimClock>(1000)), backend_(clock_, SimOptions{}) {
    // The callback is installed before Plug, so the fixture's own plug is counted;
    // PlugAndUnplug... expects changes_ to start at 1.
    backend_.SetChangeCallback([this] { ++changes_; });
    Instrument().Plug();
    // device_ is null if enumeration found nothing; tests that unplug reopen through OpenFirst
    // after plugging again.
    device_ = OpenFirst();
  }

  SimInstrument& Instrument() { return backend_.Instrument(); }

  // Opens whatever is listed first. It yields null while the instrument is off the bus, because
  // Enumerate is then empty.
  std::unique_ptr<HidDevice> OpenFirst() {
    auto list = backend_.Enumerate();
    if (list.empty()) return nullptr;
    return backend_.Open(list[0]);
  }

  // Writes a message; with `sync`, returns once the instrument has acted on it.
  void Send(uint8_t type, const std::vector<uint8_t>& payload, bool sync = true) {
    // ASSERT_TRUE here only leaves Send, not the calling test. The test continues after a refused
    // report, with the gtest failure recorded.
    for (const auto& report : FrameHostMessage(type, payload)) ASSERT_TRUE(device_->WriteReport(report));
    // Passing sync=false lets a test show that a reply appears without the test thread driving the
    // instrument.
    if (sync) Instrument().Sync();
  }

  // Moving the clock alone does not run what became due. The Sync makes every timed event up to
  // the new time happen before the test reads.
  void Advance(uint32_t ms) {
    clock_->Advance(ms);
    Instrument().Sync();
  }

  // Both Timeout and Failed come back as nullopt, so callers cannot tell an idle link from a dead
  // one through this helper.
  std::optional<ReportBody> ReadBody(int timeoutMs = 200) {
    ReportBody body;
    if (device_->ReadReport(body, timeoutMs) != HidDevice::ReadResult::Report) return std::nullopt;
    return body;
  }

  // Reads one framed message the way the program's assembler does (header, then whole
  // reports of payload), without using the code under test to decode it.
  std::optional<Message> ReadMessage(int timeoutMs = 200) {
    for (;;) {
      auto header = ReadBody(timeoutMs);
      if (!header) return std::nullopt;
      // A report without both sync words is skipped and the loop reads on. read_u32le yields an
      // optional, and an empty one also compares unequal and is skipped.
      if (read_u32le(*header, 0) != 0xAAAAAAAAu || read_u32le(*header, 4) != 0x55555555u) continue;
      Message m;
      const uint32_t length = *read_u32le(*header, 8);
      m.type = *read_u32le(*header, 16);
      // The payload is ceil(length / 64) whole reports, and never fewer than one. A length of 100
      // reads 2 reports, and a length of 0 still reads 1.
      const size_t reports = std::max<size_t>(1, (length + 63) / 64);
      for (size_t i = 0; i < reports; ++i) {
        auto body = ReadBody(timeoutMs);
        if (!body) return std::nullopt;
        m.payload.insert(m.payload.end(), body->begin(), body->end());
      }
      // This drops the padding of the last report. With a length of 100, the 128 bytes read are
      // cut back to 100.
      m.payload.resize(length);
      // The checksum is a plain 32-bit byte sum that wraps on overflow, with no other mixing.
      uint32_t sum = 0;
      for (uint8_t b : m.payload) sum += b;
      m.checksumOk = sum == *read_u32le(*header, 12);
      return m;
    }
  }

  // It reads until a 20 ms read comes back empty. A message whose header is damaged is passed over
  // by ReadMessage's skip loop and never counted.
  std::vector<Message> DrainMessages() {
    Instrument().Sync();
    std::vector<Message> all;
    while (auto m = ReadMessage(20)) all.push_back(*m);
    return all;
  }

  std::shared_ptr<ManualSimClock> clock_;
  SimBackend backend_;
  // This is atomic because the callback may be raised while a test thread reads the count, as in
  // the unplug test with its blocking reader.
  std::atomic<int> changes_{0};
  std::unique_ptr<HidDevice> device_;
};

// Little-endian bytes, as the payload words are laid out: 0x12345678 gives 78 56 34 12.
std::vector<uint8_t> U32Bytes(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST_F(SimFixture, ListsItselfWithTheInstrumentsIdentifiers) {
  auto list = backend_.Enumerate();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].vendorId, kInstrumentVendorId);
  EXPECT_EQ(list[0].productId, kInstrumentProductId);
  EXPECT_EQ(list[0].inputReportLength, kReportSize);
  HidDeviceInfo other = list[0];
  other.path = "elsewhere";
  // Open matches on the path, so a copy of the real entry with another path is refused.
  EXPECT_EQ(backend_.Open(other), nullptr);
}

TEST_F(SimFixture, AnswersAStatusRequestOnItsOwnThread) {
  const uint32_t nonce = 0xC0FFEE11;
  // A status request carries a 32-bit nonce. The reply, of type 2, is 48 bytes scrambled with that
  // nonce and kStatusAddend, and UnscrambleStatus reverses it below.
  Send(4, U32Bytes(nonce), /*sync=*/false);
  // No Sync and no clock movement: the reply must come while this thread just reads.
  auto reply = ReadMessage(2000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 2u);
  ASSERT_EQ(reply->payload.size(), 48u);
  EXPECT_TRUE(reply->checksumOk);

  std::array<uint8_t, 48> scrambled;
  std::copy(reply->payload.begin(), reply->payload.end(), scrambled.begin());
  // FromBytes yields an optional; an empty one means the unscrambled record did not parse.
  auto clear = StatusRecord::FromBytes(UnscrambleStatus(scrambled, nonce, kStatusAddend));
  ASSERT_TRUE(clear);
  const StatusRecord expected = Instrument().Identity();
  EXPECT_EQ(clear->serialNumber, expected.serialNumber);
  EXPECT_NE(clear->serialNumber, 0u);
  EXPECT_EQ(clear->deviceKey, expected.deviceKey);
  EXPECT_EQ(clear->firmwareVersion, expected.firmwareVersion);
  EXPECT_EQ(clear->firmwareChecksum, Instrument().FirmwareChecksum());
  EXPECT_EQ(clear->firmwareDate, expected.firmwareDate);
  // The factory firmware's checksum is its image checksum with the checksum word at 0.
  auto flash = Instrument().Flash();
  const uint32_t stored = *read_u32le(flash, kFirmwareChecksumOffset);
  // The checksum word is zeroed before recomputing, the same order MakeImage uses when it builds
  // an image, since the stored word cannot be part of its own sum.
  write_u32le(flash, kFirmwareChecksumOffset, 0);
  EXPECT_EQ(ImageChecksum(flash, Instrument().FirmwareEnd()), stored);
  EXPECT_EQ(stored, clear->firmwareChecksum);
}

// A planned fault begins at the chosen message of the program, not before.
TEST_F(SimFixture, APlannedFaultBeginsAtItsMessage) {
  // Short write: the second status request's first report is refused, and every later one.
  Instrument().SetFaultPlan({.fault = SimFaultPlan::Fault::ShortWrite, .messageType = 4, .occurrence = 2});
  // With occurrence 2, the first status request passes and is answered. The fault starts at the
  // second one.
  Send(4, U32Bytes(1));
  EXPECT_TRUE(ReadMessage());
  const auto request = FrameHostMessage(4, U32Bytes(2));
  EXPECT_FALSE(device_->WriteReport(request[0]));
  // Once a short write has begun, a different message type is refused too. The fault is not tied
  // to the message that started it.
  EXPECT_FALSE(device_->WriteReport(FrameHostMessage(8, std::vector<uint8_t>{1})[0]));

  // Stall: the waveform switch arrives and is not acted on, nor is anything after it.
  Instrument().SetFaults({});
  Instrument().SetFaultPlan({.fault = SimFaultPlan::Fault::Stall, .messageType = 8});
  Send(8, {1});
  // A stalled instrument has received the switch but has not acted, so the waveform stays off and
  // the later status request is not answered either.
  EXPECT_FALSE(Instrument().WaveformOn());
  Send(4, U32Bytes(3));
  EXPECT_TRUE(DrainMessages().empty());

  // Garble with a delay: the answer to the request comes whole; what comes 100 ms later is damaged.
  Instrument().SetFaults({});
  Instrument().SetFaultPlan({.fault = SimFaultPlan::Fault::Garble, .messageType = 4, .delayMs = 100});
  Send(4, U32Bytes(4));
  auto whole = ReadMessage();
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->checksumOk);
  // The garble starts delayMs after the planned message, so only traffic from 100 ms on is
  // damaged.
  Advance(100);
  Send(4, U32Bytes(5));
  EXPECT_TRUE(DrainMessages().empty()) << "a damaged header is no message";

  // Unplug: the instrument leaves the bus as the message arrives.
  Instrument().SetFaults({});
  Instrument().SetFaultPlan({.fault = SimFaultPlan::Fault::Unplug, .messageType = 4});
  // The count is taken just before, so exactly one change callback is expected from the planned
  // unplug.
  const int before = changes_;
  Send(4, U32Bytes(6));
  EXPECT_FALSE(Instrument().Plugged());
  EXPECT_EQ(changes_, before + 1);
}

// The text form is fault@message, with optional #occurrence and +delayMs. The message names map to
// types: block 1, end 2, start 3, status 4, upload 5, download 6, waveform 8. Occurrence defaults
// to 1 and delay to 0, as the cases without them show.
TEST(SimFaultPlan, ReadsItsTextForm) {
  using Fault = SimFaultPlan::Fault;
  struct Case {
    const char* text;
    Fault fault;
    uint8_t type;
    uint32_t occurrence;
    uint32_t delay;
  };
  const Case good[] = {
      {"unplug@status", Fault::Unplug, 4, 1, 0},       {"stall@block#20", Fault::Stall, 1, 20, 0},
      {"garble@upload+250", Fault::Garble, 5, 1, 250}, {"unplug@start#2+500", Fault::Unplug, 3, 2, 500},
      {"short-write@end", Fault::ShortWrite, 2, 1, 0}, {"stall@download", Fault::Stall, 6, 1, 0},
      {"garble@waveform", Fault::Garble, 8, 1, 0},
  };
  for (const auto& c : good) {
    const auto plan = ParseSimFaultPlan(c.text);
    ASSERT_TRUE(plan) << c.text;
    EXPECT_EQ(plan->fault, c.fault) << c.text;
    EXPECT_EQ(plan->messageType, c.type) << c.text;
    EXPECT_EQ(plan->occurrence, c.occurrence) << c.text;
    EXPECT_EQ(plan->delayMs, c.delay) << c.text;
  }
  // Refused are: no target, an empty or unknown target, an unknown fault, occurrence 0 or a
  // non-number, an empty delay, a delay on short-write, and a repeated occurrence.
  for (const char* bad : {"", "unplug", "unplug@", "melt@status", "unplug@reboot", "unplug@block#0",
                          "unplug@block#x", "stall@status+", "short-write@status+10", "unplug@status#2#3"})
    EXPECT_FALSE(ParseSimFaultPlan(bad)) << bad;
}

TEST_F(SimFixture, ASlowInstrumentAnswersOnlyAfterItsDelay) {
  // A 6000 ms reply delay is held to the millisecond. There is nothing at 5999 ms and a reply once
  // the sixth second is reached.
  Instrument().SetFaults({.replyDelayMs = 6000});
  Send(4, U32Bytes(1));
  Advance(5999);
  EXPECT_FALSE(ReadMessage(20));
  Advance(1);
  auto reply = ReadMessage();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 2u);
}

// The instrument drops a partly received message once more than 1000 ms pass without its next
// report. Exactly 1000 ms still counts as within the message.
TEST_F(SimFixture, AbandonsAMessageWhoseSenderStalled) {
  // The first report of a two-report message, then nothing for over a second.
  const auto partial = FrameHostMessage(6, std::vector<uint8_t>(100, 1));
  ASSERT_TRUE(device_->WriteReport(partial[0]));
  Instrument().Sync();
  Advance(1001);
  Send(4, U32Bytes(3));  // taken as a new message, not as the rest of the old one
  auto reply = ReadMessage();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 2u);

  // Within the second, the next report still belongs to the message being collected.
  ASSERT_TRUE(device_->WriteReport(partial[0]));
  Instrument().Sync();
  Advance(1000);
  // After exactly 1000 ms this request's reports are taken as the rest of the download, so no
  // status reply comes. The reply counter stays at the 1 from the first half.
  Send(4, U32Bytes(3));
  for (const auto& m : DrainMessages()) EXPECT_NE(m.type, 2u);
  EXPECT_EQ(Instrument().Counters().statusReplies, 1u);
}

// With a 10 ms gap, one input report becomes readable at once and one more every 10 ms. The 3
// reports of a 100-byte message take 20 ms in all.
TEST_F(SimFixture, ReportGapPacesEveryInputReport) {
  Instrument().SetFaults({.reportGapMs = 10});
  Instrument().SendMessage(1, std::vector<uint8_t>(100, 'a'));  // 3 reports
  Instrument().Sync();
  EXPECT_EQ(Instrument().ReadyReports(), 1u);
  Advance(10);
  EXPECT_EQ(Instrument().ReadyReports(), 2u);
  Advance(10);
  EXPECT_EQ(Instrument().ReadyReports(), 3u);
}

TEST_F(SimFixture, StoresADownloadedTestFileAndUploadsIt) {
  std::vector<uint8_t> image(kTestFileImageSize);
  // A pattern that differs from byte to byte, so a shifted or partly stored image would not
  // compare equal.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + 7);
  Send(6, image);
  Instrument().Sync();
  EXPECT_EQ(Instrument().TestFile(), image);
  EXPECT_EQ(Instrument().Counters().testFilesReceived, 1u);

  // A download of the wrong size leaves the stored file alone.
  Send(6, std::vector<uint8_t>(100, 1));
  Instrument().Sync();
  EXPECT_EQ(Instrument().TestFile(), image);

  // The downloads produce log lines, which are drained here so the next ReadMessage gets the
  // upload and not a log line.
  DrainMessages();  // the instrument's acknowledging log lines
  // An upload request of type 5 is answered with a type 3 message carrying the stored image.
  Send(5, {0, 0, 0, 0});
  auto upload = ReadMessage(2000);
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->type, 3u);
  EXPECT_TRUE(upload->checksumOk);
  EXPECT_EQ(upload->payload, image);
}

TEST_F(SimFixture, FactoryTestFileIsUsable) {
  Send(5, {0, 0, 0, 0});
  auto upload = ReadMessage(2000);
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->payload.size(), kTestFileImageSize);
  // Word 52 of the image is taken as an entry count and must lie in 1..399. Byte 50 must be zero
  // so the title text ends inside its field.
  const uint16_t count = *read_u16le(upload->payload, 52);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 399);
  EXPECT_EQ(upload->payload[50], 0);  // the title is terminated inside its field
}

// --- firmware update ---

struct UpdateImage {
  // The whole flash-sized buffer. It is zero outside the firmware range, so every block read from
  // it is full length.
  std::vector<uint8_t> image;
  // One past the last firmware byte, as an offset into image.
  uint32_t end;
  uint32_t checksum;
};

// A small firmware as the program builds it: length and checksum words filled in.
UpdateImage MakeImage(uint32_t end) {
  // The flash is zero-filled and bytes from kFirmwareStart up to end get a position-derived
  // pattern, so misplaced blocks change the checksum.
  UpdateImage u{std::vector<uint8_t>(kFlashSize, 0), end, 0};
  for (uint32_t at = kFirmwareStart; at < end; ++at) u.image[at] = static_cast<uint8_t>(at * 7 + (at >> 9));
  // The length word is the firmware size. For end = kFirmwareStart + 2048 it is 2048.
  write_u32le(u.image, kFirmwareLengthOffset, end - kFirmwareStart);
  write_u32le(u.image, kFirmwareChecksumOffset, 0);
  u.checksum = ImageChecksum(u.image, end);
  write_u32le(u.image, kFirmwareChecksumOffset, u.checksum);
  return u;
}

struct BlockPlan {
  uint32_t offset;
  uint32_t percent;
};

// One block per 2048 bytes from kFirmwareStart while offset < end. Each percent is the share
// already sent before that block, truncated. For end = start + 6244 the offsets are +0, +2048,
// +4096 and +6144, with percents 0, 32, 65 and 98.
std::vector<BlockPlan> ProgramBlocks(uint32_t end) {
  std::vector<BlockPlan> plan;
  for (uint32_t offset = kFirmwareStart; offset < end; offset += 2048)
    plan.push_back({offset, (offset - kFirmwareStart) * 100 / (end - kFirmwareStart)});
  return plan;
}

class FirmwareUpdate : public SimFixture {
 protected:
  // Two start messages (type 3), then one type 1 block per plan entry, then the end message (type
  // 2). The instrument's state is captured between the last block and the end, so tests can tell a
  // failure during the blocks from one at the end.
  void RunUpdate(const UpdateImage& u, const std::vector<BlockPlan>& plan, uint32_t serial) {
    Send(3, {0});
    Send(3, {0});
    uint32_t nonce = 0x1234567;
    for (const auto& b : plan) {
      std::span<const uint8_t, kFirmwareBlockData> data(u.image.data() + b.offset, kFirmwareBlockData);
      // Each block is encoded with its flash address (kFlashBase plus offset), its percent, a
      // nonce and the target serial. A wrong serial makes the block unreadable to this instrument.
      Send(1, EncodeFirmwareBlock(kFlashBase + b.offset, b.percent, nonce, data, serial));
      // Each block gets the next value of this linear congruential sequence, with 32-bit wrap, so
      // no two blocks share a nonce.
      nonce = nonce * 1103515245u + 12345u;
    }
    Instrument().Sync();
    stateBeforeEnd_ = Instrument().Update();
    Send(2, {0});
    Instrument().Sync();
  }
  UpdateState stateBeforeEnd_ = UpdateState::Idle;
};

TEST_F(FirmwareUpdate, TakesAnImageAndReportsItsChecksum) {
  const uint32_t oldChecksum = Instrument().FirmwareChecksum();
  // 3 * 2048 + 100 bytes gives 4 blocks, which the accepted-block count below checks.
  const auto u = MakeImage(kFirmwareStart + 3 * 2048 + 100);  // the last block is partly beyond end
  ASSERT_NE(u.checksum, oldChecksum);
  const uint32_t serial = Instrument().Identity().serialNumber;
  RunUpdate(u, ProgramBlocks(u.end), serial);

  // The instrument stays in Receiving through the blocks and returns to Idle only once the end
  // message is handled.
  EXPECT_EQ(stateBeforeEnd_, UpdateState::Receiving);
  EXPECT_EQ(Instrument().Update(), UpdateState::Idle);
  EXPECT_EQ(Instrument().Counters().firmwareUpdatesDone, 1u);
  EXPECT_EQ(Instrument().Counters().firmwareBlocksAccepted, 4u);
  EXPECT_EQ(Instrument().FirmwareChecksum(), u.checksum);
  EXPECT_EQ(Instrument().FirmwareEnd(), u.end);
  const auto flash = Instrument().Flash();
  EXPECT_TRUE(
      std::equal(u.image.begin() + kFirmwareStart, u.image.begin() + u.end, flash.begin() + kFirmwareStart));

  DrainMessages();
  // The new checksum must also reach the status record the program reads, not only the flash.
  Send(4, U32Bytes(77));
  auto reply = ReadMessage(2000);
  ASSERT_TRUE(reply);
  std::array<uint8_t, 48> scrambled;
  std::copy(reply->payload.begin(), reply->payload.end(), scrambled.begin());
  EXPECT_EQ(StatusRecord::FromBytes(UnscrambleStatus(scrambled, 77, kStatusAddend))->firmwareChecksum,
            u.checksum);
}

TEST_F(FirmwareUpdate, RefusesBadBlocksAndKeepsTheOldFirmware) {
  const auto u = MakeImage(kFirmwareStart + 5 * 2048);
  const auto good = ProgramBlocks(u.end);
  ASSERT_EQ(good.size(), 5u);
  const uint32_t serial = Instrument().Identity().serialNumber;

  struct Case {
    const char* name;
    std::vector<BlockPlan> plan;
    uint32_t serial;
    UpdateState beforeEnd;
  };
  // Each case is the good plan with one edit applied to a copy, so the cases do not affect each
  // other.
  auto with = [&](auto edit) {
    auto p = good;
    edit(p);
    return p;
  };
  const Case cases[] = {
      {"skipped block", with([](auto& p) { p.erase(p.begin() + 2); }), serial, UpdateState::Failed},
      {"repeated block", with([](auto& p) { p.insert(p.begin() + 2, p[1]); }), serial, UpdateState::Failed},
      {"first block not at the start", with([](auto& p) { p.erase(p.begin()); }), serial,
       UpdateState::Failed},
      {"wrong percent", with([](auto& p) { p[3].percent += 1; }), serial, UpdateState::Failed},
      {"first percent not zero", with([](auto& p) { p[0].percent = 1; }), serial, UpdateState::Failed},
      {"block past the end", with([&](auto& p) {
         // A fifth-past-the-end block at offset end with percent 100; the five good blocks already
         // cover the image.
         p.push_back({u.end, 100});
       }),
       serial, UpdateState::Failed},
      {"missing last block", with([](auto& p) { p.pop_back(); }), serial, UpdateState::Receiving},
      {"scrambled for another instrument", good, serial + 1, UpdateState::Failed},
  };
  // Taken once before all cases: every refused update, in any order, must leave flash and checksum
  // exactly as they were.
  const uint32_t before = Instrument().FirmwareChecksum();
  const auto flashBefore = Instrument().Flash();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failedBefore = Instrument().Counters().firmwareUpdatesFailed;
    RunUpdate(u, c.plan, c.serial);
    EXPECT_EQ(stateBeforeEnd_, c.beforeEnd);
    EXPECT_EQ(Instrument().Update(), UpdateState::Idle);
    EXPECT_EQ(Instrument().Counters().firmwareUpdatesFailed, failedBefore + 1);
    EXPECT_EQ(Instrument().FirmwareChecksum(), before);
    EXPECT_EQ(Instrument().Flash(), flashBefore);
  }
  EXPECT_EQ(Instrument().Counters().firmwareUpdatesDone, 0u);
  // And the same instrument still takes a good update afterwards.
  RunUpdate(u, good, serial);
  EXPECT_EQ(Instrument().FirmwareChecksum(), u.checksum);
}

TEST_F(FirmwareUpdate, RefusesAnImageWhoseStoredChecksumIsWrong) {
  auto u = MakeImage(kFirmwareStart + 2 * 2048);
  // The blocks are all valid, but the image's stored checksum is off by one. The update is refused
  // as a whole.
  write_u32le(u.image, kFirmwareChecksumOffset, u.checksum + 1);
  const uint32_t before = Instrument().FirmwareChecksum();
  RunUpdate(u, ProgramBlocks(u.end), Instrument().Identity().serialNumber);
  EXPECT_EQ(Instrument().FirmwareChecksum(), before);
  EXPECT_EQ(Instrument().Counters().firmwareUpdatesFailed, 1u);
}

TEST_F(FirmwareUpdate, RestartsAfterwardsWhenToldTo) {
  SimOptions o;
  // After a finished update the instrument leaves the bus within the first 200 ms and returns
  // after 1500 ms more, as the checks below show.
  o.rebootAfterUpdateMs = 1500;
  Instrument().SetOptions(o);
  const auto u = MakeImage(kFirmwareStart + 2048);
  RunUpdate(u, ProgramBlocks(u.end), Instrument().Identity().serialNumber);
  const int changesBefore = changes_;
  Advance(200);
  EXPECT_FALSE(Instrument().Plugged());
  EXPECT_EQ(changes_, changesBefore + 1);
  ReportBody body;
  // A zero timeout returns Failed at once: the handle died with the unplug and is not reported as
  // a timeout.
  EXPECT_EQ(device_->ReadReport(body, 0), HidDevice::ReadResult::Failed);
  Advance(1500);
  EXPECT_TRUE(Instrument().Plugged());
  EXPECT_EQ(changes_, changesBefore + 2);
  // The handle from before the restart stays dead, so a new one is opened.
  device_ = OpenFirst();
  ASSERT_NE(device_, nullptr);
  Send(4, U32Bytes(5));
  auto reply = ReadMessage(2000);
  ASSERT_TRUE(reply);
  std::array<uint8_t, 48> scrambled;
  std::copy(reply->payload.begin(), reply->payload.end(), scrambled.begin());
  EXPECT_EQ(StatusRecord::FromBytes(UnscrambleStatus(scrambled, 5, kStatusAddend))->firmwareChecksum,
            u.checksum);
}

// --- the bus ---

// In real time the link takes output reports at its own pace; a manual clock never waits.
TEST(SimLinkPace, OutputReportsTakeTheirIntervalInRealTime) {
  SimOptions o;
  // A 2 ms interval per output report. With a steady clock, writes really take that long.
  o.hostReportIntervalMs = 2;
  SimBackend backend(std::make_shared<SteadySimClock>(), o);
  backend.Instrument().Plug();
  auto device = backend.Open(backend.Enumerate().at(0));
  ASSERT_NE(device, nullptr);
  const auto reports = FrameHostMessage(1, std::vector<uint8_t>(2060, 0));  // 33 reports
  const auto start = std::chrono::steady_clock::now();
  for (const auto& report : reports) ASSERT_TRUE(device->WriteReport(report));
  // n reports need at least n - 1 intervals, because the first write does not wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * (reports.size() - 1)));

  // Unplugging ends a paced write at once instead of leaving the writer waiting.
  backend.Instrument().Unplug();
  // A write while unplugged is refused instead of waiting out the interval.
  EXPECT_FALSE(device->WriteReport(reports[0]));
}

TEST_F(SimFixture, ManualClockLinkTakesReportsAtOnce) {
  SimOptions o;
  // On the manual clock the interval is ignored. A one-second interval would otherwise hang this
  // test, so the message counts at once.
  o.hostReportIntervalMs = 1000;
  Instrument().SetOptions(o);
  Send(7, {0});  // would take a second per report if the manual clock paced it
  EXPECT_EQ(Instrument().Counters().messagesReceived, 1u);
}

TEST_F(SimFixture, PlugAndUnplugRaiseTheCallbackAndKillOpenDevices) {
  EXPECT_EQ(changes_, 1);  // the fixture's plug
  // Plugging an already plugged instrument raises no callback.
  Instrument().Plug();     // already plugged: nothing happens
  EXPECT_EQ(changes_, 1);

  std::atomic<int> readResult{-1};
  std::thread reader([&] {
    ReportBody body;
    // A timeout of -1 waits without limit, so only the unplug can end this read; join would hang
    // if it did not.
    readResult = static_cast<int>(device_->ReadReport(body, -1));  // blocks until something happens
  });
  Instrument().Unplug();
  reader.join();
  EXPECT_EQ(readResult, static_cast<int>(HidDevice::ReadResult::Failed));
  EXPECT_EQ(changes_, 2);
  // After the unplug the bus lists nothing, the known path cannot be opened, and the old handle
  // refuses writes.
  EXPECT_TRUE(backend_.Enumerate().empty());
  HidDeviceInfo ours;
  ours.path = kSimDevicePath;
  EXPECT_EQ(backend_.Open(ours), nullptr);
  std::array<uint8_t, kReportSize> report{};
  EXPECT_FALSE(device_->WriteReport(report));

  Instrument().Plug();
  EXPECT_EQ(changes_, 3);
  // The handle from before stays dead; a new one works.
  EXPECT_FALSE(device_->WriteReport(report));
  device_ = OpenFirst();
  ASSERT_NE(device_, nullptr);
  Send(4, U32Bytes(9));
  EXPECT_TRUE(ReadMessage(2000));
}

TEST_F(SimFixture, UnplugDropsWhatWasQueued) {
  Instrument().SendMessage(1, std::vector<uint8_t>{'x', 0});
  Instrument().Sync();
  ASSERT_GT(Instrument().ReadyReports(), 0u);
  Instrument().Unplug();
  Instrument().Plug();
  device_ = OpenFirst();
  // Reports waiting when the instrument was unplugged are gone after the replug.
  EXPECT_EQ(Instrument().ReadyReports(), 0u);
  EXPECT_FALSE(ReadBody(20));
}

TEST_F(SimFixture, NoReportIsATimeoutNotAFailure) {
  ReportBody body;
  // An idle link with no report reads as Timeout, which callers must not treat as a lost device.
  EXPECT_EQ(device_->ReadReport(body, 10), HidDevice::ReadResult::Timeout);
}

// --- faults ---

TEST_F(SimFixture, InjectsDropsDuplicatesAndCorruption) {
  // Ten one-report-payload messages give twenty input reports.
  auto sendTen = [&] {
    // Each 2-byte payload frames as a header plus one payload report, so ten messages make twenty
    // reports.
    for (uint8_t i = 0; i < 10; ++i) Instrument().SendMessage(1, std::vector<uint8_t>{uint8_t('a' + i), 0});
    Instrument().Sync();
  };
  struct Case {
    SimFaults faults;
    size_t reports;
    size_t goodMessages;
  };
  // The counts follow from every Nth report being affected. dropEvery 2 removes all 10 payload
  // reports. dropEvery 4 removes 5 of the 20. corruptEvery 4 damages the payload of every second
  // message.
  const Case cases[] = {
      {{}, 20, 10},
      {{.dropEvery = 2}, 10, 0},  // every payload report lost: no message completes
      // Every second message loses its payload; the reader then takes the next header as
      // that payload, so only the first message survives.
      {{.dropEvery = 4}, 15, 1},
      {{.duplicateEvery = 2}, 30, 10},  // a repeated payload report is skipped by the reader
      {{.corruptEvery = 4}, 20, 5},     // every second message's payload damaged
  };
  for (const auto& c : cases) {
    // SetFaults replaces the whole fault set, and the read loop empties the queue, so each case
    // starts clean.
    Instrument().SetFaults(c.faults);
    sendTen();
    EXPECT_EQ(Instrument().ReadyReports(), c.reports);
    size_t good = 0;
    while (auto m = ReadMessage(20)) good += m->checksumOk ? 1 : 0;
    EXPECT_EQ(good, c.goodMessages);
  }
}

TEST_F(SimFixture, CorruptionInvertsTheFirstByte) {
  // With corruptEvery 2 the header passes and the payload report is damaged: its first byte is
  // XORed with 0xFF, so 0x12 arrives as 0xED.
  Instrument().SetFaults({.corruptEvery = 2});
  Instrument().SendMessage(1, std::vector<uint8_t>{0x12, 0});
  Instrument().Sync();
  auto header = ReadBody();
  auto payload = ReadBody();
  ASSERT_TRUE(header && payload);
  EXPECT_EQ((*header)[0], 0xAA);
  EXPECT_EQ((*payload)[0], 0x12 ^ 0xFF);
}

TEST_F(SimFixture, AHungInstrumentIgnoresRequests) {
  // ignoreHost leaves writes accepted but never answered, unlike failWrites below, which refuses
  // them.
  Instrument().SetFaults({.ignoreHost = true});
  Send(4, U32Bytes(1));
  Instrument().Sync();
  EXPECT_FALSE(ReadMessage(20));
  EXPECT_EQ(Instrument().Counters().statusReplies, 0u);
}

TEST_F(SimFixture, AStalledEndpointRefusesWritesButStillSends) {
  // failWrites blocks only the host-to-instrument direction. The instrument's own messages still
  // arrive, and clearing the fault restores requests.
  Instrument().SetFaults({.failWrites = true});
  const auto report = FrameHostMessage(4, U32Bytes(1));
  EXPECT_FALSE(device_->WriteReport(report.front()));
  Instrument().SendMessage(1, std::vector<uint8_t>{'q', 0});
  Instrument().Sync();
  const auto line = ReadMessage();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->type, 1u);
  Instrument().SetFaults({});
  Send(4, U32Bytes(1));
  EXPECT_EQ(Instrument().Counters().statusReplies, 1u);
}

// A reader that falls behind loses what the endpoint cannot hold: whole reports, never a
// part of one. The program's assembler then loses the message they belonged to, takes the
// reports that follow as that message's missing payload, and assembles every later message.
TEST_F(SimFixture, AFullEndpointQueueDropsWholeReportsAndAssemblyRecovers) {
  // The endpoint holds 64 reports. The rest are dropped whole and counted in reportsDropped.
  Instrument().SetFaults({.endpointQueue = 64});
  const uint64_t droppedBefore = Instrument().Counters().reportsDropped;
  std::vector<uint8_t> wave(10000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>(i * 7);
  // 10000 bytes are ceil(10000 / 64) = 157 payload reports plus the header, so 158 are sent and 94
  // are dropped.
  const auto sent = FrameInstrumentMessage(5, wave);  // a header and 157 payload reports
  Instrument().SendMessage(5, wave);
  Instrument().Sync();
  EXPECT_EQ(Instrument().ReadyReports(), 64u);
  EXPECT_EQ(Instrument().Counters().reportsDropped - droppedBefore, sent.size() - 64);

  // The program's own assembler is used here, on purpose unlike ReadMessage, to show how it
  // recovers.
  MessageAssembler assembler;
  std::vector<std::string> lines;  // the log lines assembled, in order
  auto feed = [&](const ReportBody& body) {
    AssembleReport(assembler, body);
    if (!assembler.IsComplete()) return;
    EXPECT_EQ(assembler.Type, 1u);  // never the waveform, which lost its tail
    // Each log payload ends in a zero, so it reads directly as a C string.
    lines.emplace_back(reinterpret_cast<const char*>(assembler.Payload.data()));
    // The complete message must be cleared before the next report is fed, or the assembler would
    // not start the next message.
    assembler.ClearComplete();
  };
  // What is kept is the first 64 reports, each exactly as sent.
  for (size_t i = 0; i < 64; ++i) {
    const auto body = ReadBody();
    ASSERT_TRUE(body) << i;
    ASSERT_EQ(*body, sent[i]) << i;
    feed(*body);
  }
  EXPECT_FALSE(ReadBody(20));

  // Log lines of two reports each, read as they come: the first 47 fill the 94 payload
  // reports the waveform still expects (its checksum then fails), the rest come through.
  for (int i = 0; i < 60; ++i) {
    const std::string text = "line " + std::to_string(i);
    std::vector<uint8_t> payload(text.begin(), text.end());
    payload.push_back(0);
    Instrument().SendMessage(1, payload);
    Instrument().Sync();
    while (const auto body = ReadBody(20)) feed(*body);
  }
  ASSERT_EQ(lines.size(), 13u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "line " + std::to_string(47 + i));
}

TEST_F(SimFixture, BurstComesInOrderAfterQueuedReports) {
  Instrument().SendMessage(1, std::vector<uint8_t>{'q', 0});
  Instrument().Sync();
  // A burst of 5000 raw reports, numbered from 100, queued behind the log line already waiting.
  Instrument().EmitBurst(5000, 100);
  auto first = ReadMessage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, 1u);
  for (uint32_t i = 0; i < 5000; ++i) {
    // A zero timeout still finds each report, so the whole burst is already queued when read.
    auto body = ReadBody(0);
    ASSERT_TRUE(body) << i;
    ASSERT_EQ(*body, BurstReportBody(100 + i)) << i;
    // No burst report may look like a header, or an assembler would start a false message in the
    // middle of it.
    ASSERT_FALSE(read_u32le(*body, 0) == 0xAAAAAAAAu && read_u32le(*body, 4) == 0x55555555u);
  }
  EXPECT_EQ(Instrument().BurstRemaining(), 0u);
  EXPECT_FALSE(ReadBody(10));
}

// --- what it produces by itself ---

TEST_F(SimFixture, CapturesCodesAtTheConfiguredRate) {
  SimOptions o;
  // Equal minimum and maximum make the capture interval a fixed 1000 ms. From the clock start of
  // 1000, captures fall at 2000, 3000, 4000, 5000 and 6000, five in all.
  o.codeIntervalMinMs = o.codeIntervalMaxMs = 1000;
  Instrument().SetOptions(o);
  Advance(999);
  EXPECT_TRUE(DrainMessages().empty());
  Advance(1);
  Advance(4000);
  const auto messages = DrainMessages();
  ASSERT_EQ(messages.size(), 5u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.type, 4u);
    EXPECT_TRUE(m.checksumOk);
    ASSERT_GT(m.payload.size(), kCodeFullCodeOffset);
    const uint16_t carrier = *read_u16le(m.payload, kCodeCarrierOffset);
    // The carrier is 0xFFFF when not measured, otherwise 3000..5600. Amplitude stays within
    // 500..5000.
    EXPECT_TRUE(carrier == 0xFFFF || (carrier >= 3000 && carrier <= 5600)) << carrier;
    const uint16_t amplitude = *read_u16le(m.payload, kCodeAmplitudeOffset);
    EXPECT_GE(amplitude, 500);
    EXPECT_LE(amplitude, 5000);
    // The format text at bytes 16..66 must end in its field: non-empty and under 51 bytes.
    const auto formatEnd = std::find(m.payload.begin() + 16, m.payload.begin() + 67, 0);
    EXPECT_LT(formatEnd - (m.payload.begin() + 16), 51);
    EXPECT_GT(formatEnd - (m.payload.begin() + 16), 0);
    EXPECT_EQ(m.payload.back(), 0);  // full code terminated
    EXPECT_GT(m.payload.size(), kCodeFullCodeOffset + 1);
  }
}

TEST_F(SimFixture, AScriptedInstrumentPlaysItsCodesInOrderThenStops) {
  std::string error;
  // "格式" and "全码" in UTF-8; a recorded monitor CSV (with its time column) plays as it is.
  const auto codes = ParseCodeScript(
      "time,format,carrier_khz,amplitude_v,full_code\n"
      "x,NEC,38.00,2.50,00FF-A25D\n"
      "x,\xE6\xA0\xBC\xE5\xBC\x8F,,1.234,\xE5\x85\xA8\xE7\xA0\x81\n",
      error);
  ASSERT_TRUE(codes) << error;
  Instrument().SetCodeScript(*codes);
  SimOptions o;
  o.codeIntervalMinMs = o.codeIntervalMaxMs = 100;
  Instrument().SetOptions(o);
  Advance(1000);  // time for ten captures; the script has two
  const auto messages = DrainMessages();
  ASSERT_EQ(messages.size(), 2u);
  struct Want {
    uint16_t carrier, amplitude;
    std::string format, fullCode;
  };
  // The expected bytes are the instrument's encoding of the two UTF-8 texts above, not the UTF-8
  // itself.
  const Want want[] = {{3800, 2500, "NEC", "00FF-A25D"},
                       {0xFFFF, 1234, "\xB8\xF1\xCA\xBD", "\xC8\xAB\xC2\xEB"}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& p = messages[i].payload;
    EXPECT_EQ(messages[i].type, 4u);
    EXPECT_EQ(*read_u16le(p, kCodeCarrierOffset), want[i].carrier);
    EXPECT_EQ(*read_u16le(p, kCodeAmplitudeOffset), want[i].amplitude);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + kCodeFormatOffset)), want[i].format);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + kCodeFullCodeOffset)), want[i].fullCode);
  }
  Instrument().CaptureCode();  // a press after the script's end captures nothing
  EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(SimFixture, AnUnusableScriptIsReportedInTheLogAfterThePlug) {
  // The script's error text is sent as a type 1 log line once the instrument is next plugged and
  // its handle opened.
  Instrument().SetCodeScript({}, "ZI516_SIM_CODES: cannot read the file");
  Instrument().Unplug();
  Instrument().Plug();
  device_ = OpenFirst();
  const auto messages = DrainMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(messages[0].payload.data())),
            "ZI516_SIM_CODES: cannot read the file");
}

TEST(SimScript, DefaultsAndRefusals) {
  std::string error;
  const auto defaults = ParseCodeScript("full_code,format\nA1,RC5\n", error);
  ASSERT_TRUE(defaults) << error;
  ASSERT_EQ(defaults->size(), 1u);
  // When the carrier and amplitude columns are absent, the defaults are 3800 and 2000.
  EXPECT_EQ((*defaults)[0].carrier, 3800);
  EXPECT_EQ((*defaults)[0].amplitude, 2000);
  EXPECT_EQ((*defaults)[0].format, "RC5");

  const std::pair<std::string, std::string> bad[] = {
      {"", "line 1: no header row"},
      {"format,carrier_khz\nNEC,38\n", "line 1: the header names no format or no full_code column"},
      {"format,full_code,carrier_khz\nNEC,1,abc\n",
       "record 2: carrier_khz 'abc' is not a number from 0 to 655.34"},
      {"format,full_code,carrier_khz\nNEC,1,655.35\n",
       "record 2: carrier_khz '655.35' is not a number from 0 to 655.34"},
      {"format,full_code,amplitude_v\nNEC,1,-1\n",
       "record 2: amplitude_v '-1' is not a number from 0 to 65.535"},
      {"format,full_code\n" + std::string(51, 'F') + ",1\n", "record 2: the format is longer than 50 bytes"},
      {"format,full_code\nNEC,\xF0\x9F\x98\x80\n", "record 2: a text is not UTF-8 that GBK can represent"},
      // A zero would end the text the instrument sends there.
      {std::string("format,full_code\nNEC,1") + '\0' + "2\n", "record 2: a text holds a zero character"},
      {std::string("format,full_code\n\"N") + '\0' + "C\",1\n", "record 2: a text holds a zero character"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseCodeScript(text, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
  // A missing file gives only "cannot read the file". The name of the variable is added by the
  // caller, as the scripted-log test shows.
  EXPECT_FALSE(LoadCodeScript("no/such/script.csv", error));
  EXPECT_EQ(error, "cannot read the file");
}

TEST(SimContent, CapturesCoverTheCommonFormats) {
  // A fixed seed makes the 2000 captures the same on every run, so the coverage checks below
  // cannot flake.
  SimRandom random(7);
  std::set<std::string> formats;
  int unmeasured = 0;
  for (int i = 0; i < 2000; ++i) {
    const auto c = RandomCapture(random);
    formats.insert(c.format);
    unmeasured += c.carrier == kCarrierNotMeasured;
    // Encoding must keep carrier and full code unchanged, checked on every random capture.
    const auto record = EncodeCodeRecord(c);
    EXPECT_EQ(*read_u16le(record, kCodeCarrierOffset), c.carrier);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + kCodeFullCodeOffset)), c.fullCode);
  }
  for (const char* f :
       {"NEC", "RC5", "RC6", "SONY12", "SONY15", "SONY20", "SAMSUNG", "PANASONIC", "JVC", "SHARP"})
    EXPECT_TRUE(formats.count(f)) << f;
  EXPECT_TRUE(formats.count(gbk::kFormatUnknown));
  // Unmeasured carriers are expected in more than 50 and fewer than 400 of the 2000 captures.
  EXPECT_GT(unmeasured, 50);
  EXPECT_LT(unmeasured, 400);
}

TEST(SimContent, LongFormatIsCutInsideItsField) {
  CapturedCode c;
  c.format = std::string(80, 'F');
  c.fullCode = "00 FF";
  const auto record = EncodeCodeRecord(c);
  // An 80-byte format is cut to 50 bytes with a zero at offset 50. The full code field after it is
  // untouched.
  EXPECT_EQ(record[kCodeFormatOffset + 49], 'F');
  EXPECT_EQ(record[kCodeFormatOffset + 50], 0);
  EXPECT_EQ(record[kCodeFullCodeOffset], '0');
}

TEST_F(SimFixture, SendsWaveformsWhileSwitchedOn) {
  SimOptions o;
  o.waveformIntervalMs = 100;
  Instrument().SetOptions(o);
  Send(8, {1});
  // Switching on emits one waveform at once, then one every 100 ms. 250 ms covers 0, 100 and 200.
  Advance(250);  // at 0, 100 and 200
  auto messages = DrainMessages();
  int waves = 0;
  for (const auto& m : messages) {
    if (m.type != 5) continue;
    ++waves;
    // 10000 bytes are 5000 little-endian samples, each at most 4095, with a swing of more than
    // 2000 between the lowest and the highest.
    ASSERT_EQ(m.payload.size(), 10000u);
    uint16_t lo = 4095, hi = 0;
    for (size_t i = 0; i < 5000; ++i) {
      const uint16_t s = *read_u16le(m.payload, 2 * i);
      ASSERT_LE(s, 4095);
      lo = std::min(lo, s), hi = std::max(hi, s);
    }
    EXPECT_GT(hi - lo, 2000);  // a burst swings well across the range
  }
  EXPECT_EQ(waves, 3);
  EXPECT_TRUE(Instrument().WaveformOn());

  Send(8, {0});
  Instrument().Sync();
  DrainMessages();
  // A second with the waveform off must produce no type 5 message at all.
  Advance(1000);
  for (const auto& m : DrainMessages()) EXPECT_NE(m.type, 5u);
  EXPECT_FALSE(Instrument().WaveformOn());
}

TEST_F(SimFixture, LogLinesAreZeroTerminatedText) {
  SimOptions o;
  // A fixed 100 ms log interval gives ten lines in 1000 ms. Each holds exactly one zero, at its
  // end, and at least one line has a byte of 0x81 or more.
  o.logIntervalMinMs = o.logIntervalMaxMs = 100;
  Instrument().SetOptions(o);
  Advance(1000);
  const auto messages = DrainMessages();
  ASSERT_EQ(messages.size(), 10u);
  bool sawChinese = false;
  for (const auto& m : messages) {
    EXPECT_EQ(m.type, 1u);
    ASSERT_FALSE(m.payload.empty());
    EXPECT_EQ(m.payload.back(), 0);
    EXPECT_EQ(std::count(m.payload.begin(), m.payload.end(), 0), 1);
    sawChinese |= std::any_of(m.payload.begin(), m.payload.end(), [](uint8_t b) { return b >= 0x81; });
  }
  EXPECT_TRUE(sawChinese);
}

TEST(BackendFactory, NamesTheBackends) {
  // Only "sim" is known to this factory. Any other name, including an empty one, yields null.
  EXPECT_EQ(CreateBackend("usb"), nullptr);
  EXPECT_EQ(CreateBackend(""), nullptr);
  auto sim = CreateBackend("sim");
  ASSERT_NE(sim, nullptr);
  auto* simBackend = dynamic_cast<SimBackend*>(sim.get());
  ASSERT_NE(simBackend, nullptr);
  // The factory's instrument comes already plugged and runs on real time.
  EXPECT_TRUE(simBackend->Instrument().Plugged());
  auto list = sim->Enumerate();
  ASSERT_EQ(list.size(), 1u);
  auto device = sim->Open(list[0]);
  ASSERT_NE(device, nullptr);
  for (const auto& r : FrameHostMessage(4, U32Bytes(3))) ASSERT_TRUE(device->WriteReport(r));
  // Real time: the demo instrument answers at once, codes and log lines may come first.
  bool gotStatus = false;
  ReportBody body;
  // Up to 200 reports, each with a 1 s timeout, are scanned for a header whose type word at 16 is
  // 2. Earlier codes and log lines are skipped.
  for (int i = 0; i < 200 && !gotStatus; ++i) {
    if (device->ReadReport(body, 1000) != HidDevice::ReadResult::Report) break;
    gotStatus = read_u32le(body, 0) == 0xAAAAAAAAu && read_u32le(body, 16) == 2u;
  }
  EXPECT_TRUE(gotStatus);
}

}  // namespace
}  // namespace zi516::sim
