// The status request and its wait, against a scripted assembler and the simulated instrument.
#include "core/device/status_request.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "core/device/instrument_match.h"
#include "core/device/report_ring.h"
#include "core/sim/sim_backend.h"
#include "support/process_cpu.h"
#include "support/sim_device_fixture.h"

namespace zi516 {
namespace {

// Puts a completed message into the assembler, as the reader would.
void Complete(MessageAssembler& a, uint32_t type, uint32_t length, uint8_t fill) {
  a.Type = type;
  a.Length = length;
  std::fill_n(a.Payload.begin(), length, fill);
  a.Complete.store(1, std::memory_order_release);
}

// A tick that advances 1 ms per call and lets a script deliver messages at given calls.
struct ScriptedTick {
  explicit ScriptedTick(uint32_t start) : now(start) {}
  uint32_t now;
  int calls = 0;
  std::function<void(int call)> script;
  uint32_t operator()() {
    if (script) script(calls);
    ++calls;
    return now++;
  }
};

TEST(WaitForReply, TakesOnlyTheWantedTypeAndLength) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, uint32_t, uint32_t>> deliveries;  // (call, type, length)
    bool expected;
  };
  const Case cases[] = {
      {"nothing arrives", {}, false},
      {"the reply", {{3, 2, 4}}, true},
      {"a log line first, then the reply", {{2, 1, 10}, {5, 2, 4}}, true},
      {"a reply of the wrong length is dropped", {{2, 2, 48}}, false},
      {"the reply after the timeout", {{40, 2, 4}}, false},
  };
  for (const auto& c : cases) {
    auto reply = std::make_unique<MessageAssembler>();
    ScriptedTick tick{0xFFFFFFF0u};  // the wait runs across the tick's wrap
    tick.script = [&](int call) {
      for (const auto& [at, type, length] : c.deliveries)
        if (call == at) Complete(*reply, type, length, 0x5A);
    };
    std::array<uint8_t, 4> dest{1, 2, 3, 4};
    const bool ok = WaitForReply(*reply, 2, dest, 20, nullptr, std::ref(tick));
    EXPECT_EQ(ok, c.expected) << c.name;
    if (ok) {
      EXPECT_EQ(dest, (std::array<uint8_t, 4>{0x5A, 0x5A, 0x5A, 0x5A})) << c.name;
    } else {
      EXPECT_EQ(dest, (std::array<uint8_t, 4>{1, 2, 3, 4})) << c.name << ": destination changed";
      EXPECT_GE(tick.calls, 21) << c.name << ": gave up before the timeout";
    }
    EXPECT_FALSE(reply->IsComplete()) << c.name << ": a taken or dropped message stays flagged";
  }
}

TEST(WaitForReply, EndsAtOnceWhenTheReaderHasEnded) {
  struct FailingDevice final : HidDevice {
    bool WriteReport(std::span<const uint8_t, kReportSize>) override { return false; }
    ReadResult ReadReport(std::span<uint8_t, kReportBodySize>, int) override { return ReadResult::Failed; }
    const HidDeviceInfo& Info() const override { return info; }
    HidDeviceInfo info;
  } device;
  auto ring = std::make_unique<ReportRing>();
  auto reply = std::make_unique<MessageAssembler>();
  TDevInThread reader(device, *ring, *reply, nullptr);
  while (!reader.Finished()) std::this_thread::yield();

  ScriptedTick tick{0};
  std::array<uint8_t, 4> dest{};
  EXPECT_FALSE(WaitForReply(*reply, 2, dest, 5000, &reader, std::ref(tick)));
  EXPECT_LE(tick.calls, 2) << "the wait went on although no reply can come";
  // A reply completed before the reader ended is still taken.
  Complete(*reply, 2, 4, 0x11);
  EXPECT_TRUE(WaitForReply(*reply, 2, dest, 5000, &reader, std::ref(tick)));
  EXPECT_EQ(dest[0], 0x11);
}

class StatusRequestSim : public testing_support::SimDeviceTest {
 protected:
  // Normal-mode reports have nowhere to go here: only the reply assembler matters. The
  // posts are counted, to tell which way a report went.
  void SetUp() override {
    SimDeviceTest::SetUp();
    StartReader([this](uint32_t) {
      ++posts;
      return false;
    });
  }
  std::atomic<int> posts{0};
};

TEST_F(StatusRequestSim, UnscramblesTheInstrumentsIdentityEvenAfterALogLine) {
  // The reply comes 200 ms (of the instrument's manual clock) after the request; a log
  // line is sent in between, while the request waits.
  sim::SimFaults slow;
  slow.replyDelayMs = 200;
  backend.Instrument().SetFaults(slow);
  DeviceStatus status;
  auto request = std::async(std::launch::async, [&] {
    return RequestStatus(device.get(), reader.get(), *reply, status, 0xC0FFEE01u);
  });
  while (backend.Instrument().Counters().messagesReceived == 0) std::this_thread::yield();
  const std::vector<uint8_t> line = {'h', 'i', 0};
  backend.Instrument().SendLogLine(line);
  backend.Instrument().Sync();
  clock->Advance(200);
  ASSERT_TRUE(request.get());
  EXPECT_EQ(backend.Instrument().Counters().logLinesSent, 1u);
  EXPECT_EQ(posts.load(), 0) << "the log line was not read during the request";
  EXPECT_FALSE(reader->SyncMode());
  const auto id = backend.Instrument().Identity();
  EXPECT_EQ(status.SerialNumber(), id.serialNumber);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(status.DeviceKey(i), id.deviceKey[i]);
  EXPECT_EQ(status.HardwareVersion(), id.hardwareVersion);
  EXPECT_EQ(status.FirmwareChecksum(), id.firmwareChecksum);
  EXPECT_EQ(status.FirmwareChecksum(), backend.Instrument().FirmwareChecksum());
}

TEST_F(StatusRequestSim, TimeoutLeavesTheStatusUnchanged) {
  sim::SimFaults hung;
  hung.ignoreHost = true;
  backend.Instrument().SetFaults(hung);
  DeviceStatus status;
  status.SetWord(1, 777);
  const DeviceStatus before = status;
  EXPECT_FALSE(RequestStatus(device.get(), reader.get(), *reply, status, 42, 200));
  EXPECT_EQ(status.bytes, before.bytes);
  EXPECT_FALSE(reader->SyncMode());
}

// The requester blocks while it waits for a silent instrument (up to 5 s at every
// connection) instead of keeping a core busy.
TEST_F(StatusRequestSim, WaitingForASilentInstrumentUsesNoProcessorTime) {
  sim::SimFaults hung;
  hung.ignoreHost = true;
  backend.Instrument().SetFaults(hung);
  DeviceStatus status;
  bool answered = true;
  const auto cpu = ::testing_support::ProcessCpuDuring(
      [&] { answered = RequestStatus(device.get(), reader.get(), *reply, status, 42, 500); });
  EXPECT_FALSE(answered);
  EXPECT_LT(cpu, std::chrono::milliseconds(25))
      << "the wait used " << cpu.count() << " us of processor time in 500 ms";
}

// No answer can come to a request that was not written: the requester does not wait for one.
TEST_F(StatusRequestSim, ARequestThatCannotBeWrittenEndsAtOnce) {
  sim::SimFaults stalledEndpoint;
  stalledEndpoint.failWrites = true;
  backend.Instrument().SetFaults(stalledEndpoint);
  DeviceStatus status;
  bool sent = true;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RequestStatus(device.get(), reader.get(), *reply, status, 42, 30000, &sent));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(sent);
  EXPECT_TRUE(status.Empty());
  EXPECT_FALSE(reader->SyncMode());
}

TEST_F(StatusRequestSim, WithoutAReaderNothingIsSent) {
  DeviceStatus status;
  const auto before = backend.Instrument().Counters().reportsReceived;
  EXPECT_FALSE(RequestStatus(device.get(), nullptr, *reply, status, 1));
  EXPECT_FALSE(RequestStatus(nullptr, reader.get(), *reply, status, 1));
  EXPECT_EQ(backend.Instrument().Counters().reportsReceived, before);
  EXPECT_TRUE(status.Empty());
}

}  // namespace
}  // namespace zi516
