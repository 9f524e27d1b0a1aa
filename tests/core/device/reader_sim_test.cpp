// The reader against the simulated instrument: the whole inbound path, the status
// exchange in synchronous mode, bursts with a busy consumer, and removal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/bytes.h"
#include "core/base/protocol_constants.h"
#include "core/device/framing.h"
#include "core/device/instrument_match.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/device/status_request.h"
#include "core/sim/sim_backend.h"
#include "support/sim_device_fixture.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;

// The UI thread's queue of posted slots, as the program's event queue holds them.
class SlotQueue {
 public:
  TDevInThread::PostReport Poster() {
    return [this](uint32_t slot) {
      {
        std::lock_guard lock(m_);
        q_.push_back(slot);
      }
      cv_.notify_one();
      return true;
    };
  }
  // The next posted slot, or nullopt after `limit` without one.
  std::optional<uint32_t> Pop(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, limit, [&] { return !q_.empty(); })) return std::nullopt;
    const uint32_t s = q_.front();
    q_.pop_front();
    return s;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<uint32_t> q_;
};

class ReaderSimTest : public testing_support::SimDeviceTest {
 protected:
  void StartReader() { SimDeviceTest::StartReader(queue.Poster()); }

  // Consumes posted slots into the inbound assembler as the main window does, until a
  // message completes; returns it (or nullopt when the posts stop).
  std::optional<DeviceMessage> NextInbound() {
    while (auto slot = queue.Pop()) {
      AssembleReport(*inbound, ring->Body(*slot));
      ring->Release(*slot);
      if (inbound->IsComplete()) {
        inbound->ClearComplete();
        return inbound->Copy();
      }
    }
    return std::nullopt;
  }

  SlotQueue queue;
};

TEST_F(ReaderSimTest, CapturedCodeAndLogLineArriveThroughTheRing) {
  StartReader();
  backend.Instrument().CaptureCode();
  auto code = NextInbound();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->Type, MessageType::kCodeCaptured);
  EXPECT_GT(code->Length, 0u);

  const std::vector<uint8_t> text = {'b', 'o', 'o', 't', ' ', 0xC6, 0xF4, 0xB6, 0xAF, 0};
  backend.Instrument().SendLogLine(text);
  auto log = NextInbound();
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->Type, MessageType::kLogLine);
  // The line's bytes (GBK included) arrive intact.
  ASSERT_GE(log->Payload.size(), 9u);
  EXPECT_TRUE(std::equal(text.begin(), text.begin() + 9, log->Payload.begin()));
}

TEST_F(ReaderSimTest, AfterALostReportTheAssemblerFallsBackInStep) {
  StartReader();
  sim::SimFaults faults;
  faults.dropEvery = 2;  // the first message's data report is lost
  backend.Instrument().SetFaults(faults);
  const std::vector<uint8_t> first(40, 0x81);
  backend.Instrument().SendMessage(MessageType::kLogLine, first);
  backend.Instrument().SetFaults({});
  // The second message's header is taken as the first one's missing payload report, so
  // it is lost too; the assembler is in step again for the third.
  backend.Instrument().SendMessage(MessageType::kLogLine, std::vector<uint8_t>{'x', 0});
  const std::vector<uint8_t> third = {'o', 'k', 0};
  backend.Instrument().SendMessage(MessageType::kCodeCaptured, third);
  auto m = NextInbound();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Type, MessageType::kCodeCaptured);
  EXPECT_EQ(m->Payload, third);
}

// The status exchange in synchronous mode, waited for by WaitForReply and checked with
// the instrument's own unscrambling (written apart from the program's).
TEST_F(ReaderSimTest, StatusReplyIsAssembledOnTheReaderThreadInSynchronousMode) {
  StartReader();
  reader->SetSyncMode(true);
  // A code completing before the reply is dropped by the wait; the reply is still taken.
  backend.Instrument().CaptureCode();
  const uint32_t nonce = 0x1234ABCDu;
  std::array<uint8_t, 4> request{};
  write_u32le(request, 0, nonce);
  ASSERT_TRUE(SendDeviceMessage(device.get(), true, MessageType::kStatusRequest, request.data(), 4));

  std::array<uint8_t, 48> scrambled{};
  const bool got = WaitForReply(*reply, MessageType::kStatusReply, scrambled, 5000, reader.get());
  reader->SetSyncMode(false);
  ASSERT_TRUE(got);
  const auto status = sim::StatusRecord::FromBytes(sim::UnscrambleStatus(scrambled, nonce, kStatusAddend));
  ASSERT_TRUE(status.has_value());
  const auto id = backend.Instrument().Identity();
  EXPECT_EQ(status->serialNumber, id.serialNumber);
  EXPECT_EQ(status->deviceKey, id.deviceKey);
  EXPECT_EQ(status->hardwareVersion, id.hardwareVersion);
  EXPECT_EQ(status->firmwareChecksum, id.firmwareChecksum);
  EXPECT_EQ(status->firmwareDate, id.firmwareDate);
  EXPECT_EQ(backend.Instrument().Counters().codesSent, 1u);
  EXPECT_FALSE(queue.Pop(20ms).has_value()) << "the code went through the ring, not the reply assembler";
  EXPECT_EQ(ring->HeldCount(), 0u);
}

TEST_F(ReaderSimTest, AFullRingDoesNotHoldBackTheStatusReply) {
  // The UI thread is busy: the ring fills and the reader holds one more report.
  constexpr uint32_t kBurst = ReportRing::kSlotCount + 1;
  StartReader();
  backend.Instrument().EmitBurst(kBurst);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while ((backend.Instrument().BurstRemaining() != 0 || ring->HeldCount() != ReportRing::kSlotCount) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(ring->HeldCount(), ReportRing::kSlotCount);

  DeviceStatus status;
  ASSERT_TRUE(RequestStatus(device.get(), reader.get(), *reply, status, 0x0BADF00Du));
  EXPECT_EQ(status.SerialNumber(), backend.Instrument().Identity().serialNumber);

  for (uint32_t i = 0; i < kBurst; ++i) {
    const auto slot = queue.Pop();
    ASSERT_TRUE(slot.has_value()) << "posts stopped at report " << i;
    const auto expected = sim::BurstReportBody(i);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), ring->Body(*slot).begin())) << "report " << i;
    ring->Release(*slot);
  }
}

TEST_F(ReaderSimTest, BurstWhileTheConsumerIsBusyLosesNothing) {
  constexpr uint32_t kBurst = 100000;
  StartReader();
  backend.Instrument().EmitBurst(kBurst);
  std::this_thread::sleep_for(300ms);  // the UI thread is busy: the ring fills, the reader waits
  EXPECT_EQ(ring->HeldCount(), ReportRing::kSlotCount);

  for (uint32_t i = 0; i < kBurst; ++i) {
    const auto slot = queue.Pop();
    ASSERT_TRUE(slot.has_value()) << "posts stopped at report " << i;
    const auto body = ring->Body(*slot);
    const auto expected = sim::BurstReportBody(i);
    ASSERT_TRUE(std::equal(body.begin(), body.end(), expected.begin())) << "report " << i;
    ring->Release(*slot);
  }
  EXPECT_FALSE(queue.Pop(20ms).has_value()) << "more posts than reports";
  EXPECT_EQ(backend.Instrument().BurstRemaining(), 0u);
}

TEST_F(ReaderSimTest, UnplugEndsTheReaderAndSendsFail) {
  StartReader();
  backend.Instrument().Unplug();
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!reader->Finished() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(reader->Finished());
  const uint8_t on = 1;
  EXPECT_FALSE(SendDeviceMessage(device.get(), true, MessageType::kWaveformSwitch, &on, 1));
  EXPECT_FALSE(queue.Pop(20ms).has_value()) << "the failed read was posted";
}

TEST(InstrumentMatch, AllThreePropertiesMustMatch) {
  struct Case {
    uint16_t vid, pid, len;
    bool match;
  } cases[] = {
      {0xC251, 0x0516, 65, true},  {0xC251, 0x0516, 64, false}, {0xC251, 0x0516, 0, false},
      {0xC251, 0x0517, 65, false}, {0xC252, 0x0516, 65, false},
  };
  for (const auto& c : cases) {
    HidDeviceInfo d;
    d.vendorId = c.vid;
    d.productId = c.pid;
    d.inputReportLength = c.len;
    EXPECT_EQ(MatchInstrument(d), c.match) << std::hex << c.vid << ":" << c.pid << " " << std::dec << c.len;
  }
  std::vector<HidDeviceInfo> list(3);
  list[1] = {"b", 0xC251, 0x0516, 65, ""};
  list[2] = {"c", 0xC251, 0x0516, 65, ""};
  ASSERT_NE(FindInstrument(list), nullptr);
  EXPECT_EQ(FindInstrument(list)->path, "b");
  EXPECT_EQ(FindInstrument({}), nullptr);
}

}  // namespace
}  // namespace zi516
