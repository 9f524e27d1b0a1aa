// The instrument session that the program and zi516-cli share, against the simulated
// instrument: finding and locking the instrument, the status request, messages assembled
// from queued reports, removal and replug, and the lock given back at the end.
#include "core/device/instrument_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "core/device/code_record.h"
#include "core/device/instrument_match.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_content.h"
#include "support/private_runtime_dir.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;

class InstrumentSessionTest : public testing::Test {
 protected:
  // The device lock lives in a runtime folder of this test alone.
  void SetUp() override {
    runtime_.emplace("zi516-session-test");
    ASSERT_TRUE(runtime_->Made());
  }
  void TearDown() override {
    runtime_.reset();
  }

  // A quiet instrument (nothing produced by itself), plugged unless told otherwise, in
  // real time unless given a clock.
  std::unique_ptr<sim::SimBackend> Backend(bool plugged = true,
                                           std::shared_ptr<sim::SimClock> clock = nullptr) {
    if (!clock) clock = std::make_shared<sim::SteadySimClock>();
    auto backend = std::make_unique<sim::SimBackend>(std::move(clock));
    instrument_ = backend->SharedInstrument();
    if (plugged) instrument_->Plug();
    return backend;
  }

  std::unique_ptr<InstrumentSession> OpenOk(std::shared_ptr<sim::SimClock> clock = nullptr) {
    std::string error;
    auto session = InstrumentSession::Open(Backend(true, std::move(clock)), error);
    EXPECT_NE(session, nullptr) << error;
    return session;
  }

  std::optional<testing_support::PrivateRuntimeDir> runtime_;
  std::shared_ptr<sim::SimInstrument> instrument_;
};

TEST_F(InstrumentSessionTest, RefusesWithAMessageWhenItCannotStart) {
  std::string error;
  EXPECT_EQ(InstrumentSession::Open(nullptr, error), nullptr);
  EXPECT_EQ(error, "no such device backend");

  error.clear();
  EXPECT_EQ(InstrumentSession::Open(Backend(/*plugged=*/false), error), nullptr);
  EXPECT_EQ(error, "no ZI-516 instrument is attached");

  // Another program reads the instrument: it holds the lock.
  NamedMutex other(sim::kSimLockName);
  ASSERT_TRUE(other.held());
  error.clear();
  EXPECT_EQ(InstrumentSession::Open(Backend(), error), nullptr);
  EXPECT_EQ(error, "the instrument is in use by another program (a running ZI-516 manager)");
  // Refused before the reader started: the instrument saw nothing of us.
  EXPECT_EQ(instrument_->Counters().reportsReceived, 0u);
}

TEST_F(InstrumentSessionTest, RefusesWhenTheLockFolderIsUnusable) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps named mutexes in no folder";
#else
  // A runtime folder that is open to others is refused by the lock, so no lock can be had.
  const std::string open = runtime_->Path() + "/open";
  std::filesystem::create_directories(open + "/zi516");
  std::filesystem::permissions(open + "/zi516", std::filesystem::perms::all);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  std::string error;
  EXPECT_EQ(InstrumentSession::Open(Backend(), error), nullptr);
  EXPECT_EQ(error, "the device lock cannot be taken (the per-user runtime folder is unusable)");
#endif
}

TEST_F(InstrumentSessionTest, HoldsTheLockWhileOpenAndGivesItBack) {
  {
    auto session = OpenOk();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->ReaderRunning());
    NamedMutex probe(sim::kSimLockName);
    EXPECT_TRUE(probe.alreadyExists());
  }
  NamedMutex after(sim::kSimLockName);
  EXPECT_TRUE(after.held());
}

TEST_F(InstrumentSessionTest, StatusRequestGivesTheInstrumentsIdentity) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  DeviceStatus status;
  ASSERT_TRUE(session->RequestStatus(status, 0x12345678u, 5000));
  const sim::StatusRecord identity = instrument_->Identity();
  EXPECT_EQ(status.SerialNumber(), identity.serialNumber);
  EXPECT_EQ(status.FirmwareVersion(), identity.firmwareVersion);
  EXPECT_EQ(status.FirmwareChecksum(), identity.firmwareChecksum);
}

TEST_F(InstrumentSessionTest, StatusRequestFailsWhenTheInstrumentDoesNotAnswer) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  sim::SimFaults faults;
  faults.ignoreHost = true;
  instrument_->SetFaults(faults);
  DeviceStatus status;
  status.SetWord(1, 42);
  EXPECT_FALSE(session->RequestStatus(status, 1, 200));
  EXPECT_EQ(status.SerialNumber(), 42u);
}

TEST_F(InstrumentSessionTest, DeliversMessagesInOrderAndWholeAcrossReports) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  sim::CapturedCode first;
  first.carrier = 3800;
  first.amplitude = 1500;
  first.format = "NEC";
  first.fullCode = "00 FF 20 DF";
  // A full code long enough that the record takes several reports.
  sim::CapturedCode second;
  second.carrier = 0xFFFF;
  second.amplitude = 900;
  second.format = "RC6";
  second.fullCode = std::string(300, 'A');
  const std::vector<uint8_t> a = sim::EncodeCodeRecord(first), b = sim::EncodeCodeRecord(second);
  instrument_->SendMessage(MessageType::kCodeCaptured, a);
  const uint8_t log[] = {'h', 'i', 0};
  instrument_->SendLogLine(log);
  instrument_->SendMessage(MessageType::kCodeCaptured, b);

  DeviceMessage m;
  ASSERT_EQ(session->NextMessage(m, 5s), InstrumentSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kCodeCaptured);
  EXPECT_EQ(m.Payload, a);
  ASSERT_EQ(session->NextMessage(m, 5s), InstrumentSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kLogLine);
  ASSERT_EQ(session->NextMessage(m, 5s), InstrumentSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kCodeCaptured);
  const CodeRecord got = ParseCodeRecord(m.Payload);
  EXPECT_EQ(got.carrier, second.carrier);
  EXPECT_EQ(got.fullCode, second.fullCode);

  EXPECT_EQ(session->NextMessage(m, 50ms), InstrumentSession::Next::Timeout);
}

TEST_F(InstrumentSessionTest, ReadStatusCommandIsAnsweredByALogLine) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  const uint8_t payload[1] = {0};
  ASSERT_TRUE(session->Send(MessageType::kReadStatus, payload));
  DeviceMessage log;
  ASSERT_EQ(session->WaitForMessage(MessageType::kLogLine, log, 5s), InstrumentSession::Next::Message);
  const std::string text(log.Payload.begin(), log.Payload.end());
  EXPECT_NE(text.find("1906240137"), std::string::npos) << text;
}

TEST_F(InstrumentSessionTest, RemovalEndsTheSession) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  instrument_->Unplug();
  DeviceMessage m;
  EXPECT_EQ(session->NextMessage(m, 5s), InstrumentSession::Next::Gone);
  EXPECT_FALSE(session->ReaderRunning());
  const uint8_t payload[1] = {0};
  EXPECT_FALSE(session->Send(MessageType::kReadStatus, payload));
  DeviceStatus status;
  EXPECT_FALSE(session->RequestStatus(status, 1, 100));
}

TEST_F(InstrumentSessionTest, TheSimulatedInstrumentNeverTakesTheRealInstrumentsLock) {
  // A program reads a real instrument: a session on the simulated one still opens...
  {
    NamedMutex real(kInstrumentLockName);
    ASSERT_TRUE(real.held());
    EXPECT_NE(OpenOk(), nullptr);
  }
  // ... and while it runs, the real instrument's lock stays free for its reader.
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(NamedMutex(kInstrumentLockName).held());
  EXPECT_EQ(sim::SimBackend(std::make_shared<sim::SteadySimClock>()).InstrumentLockName(), sim::kSimLockName);
}

TEST_F(InstrumentSessionTest, AReplugMakesTheSessionDeadAndANewOneReadsTheInstrument) {
  // The program's way: the device is opened by the caller, the session takes it.
  auto backend = Backend();
  auto open = [&] {
    const auto devices = backend->Enumerate();
    const HidDeviceInfo* info = FindInstrument(devices);
    return info ? backend->Open(*info) : nullptr;
  };
  auto session = std::make_unique<InstrumentSession>(open(), backend->InstrumentLockName());
  ASSERT_EQ(session->Lock(), InstrumentSession::LockState::Held);
  ASSERT_TRUE(session->StartReader());
  EXPECT_FALSE(session->StartReader()) << "a second reader";
  const std::string path = session->Device().Info().path;

  instrument_->Unplug();
  std::this_thread::sleep_for(300ms);
  instrument_->Plug();
  // The old handle stays dead though the instrument is back under the same path.
  DeviceMessage m;
  EXPECT_EQ(session->NextMessage(m, 5s), InstrumentSession::Next::Gone);
  EXPECT_TRUE(session->ReaderEnded());
  const uint8_t on = 1;
  EXPECT_FALSE(session->Send(MessageType::kWaveformSwitch, std::span(&on, 1)));
  DeviceStatus status;
  EXPECT_FALSE(session->RequestStatus(status, 1, 100));

  session.reset();  // gives the lock back
  session = std::make_unique<InstrumentSession>(open(), backend->InstrumentLockName());
  ASSERT_TRUE(session->StartReader());
  EXPECT_EQ(session->Device().Info().path, path);
  instrument_->CaptureCode();
  EXPECT_EQ(session->WaitForMessage(MessageType::kCodeCaptured, m, 5s), InstrumentSession::Next::Message);
  EXPECT_TRUE(session->RequestStatus(status, 2));
  EXPECT_EQ(status.SerialNumber(), instrument_->Identity().serialNumber);
}

TEST_F(InstrumentSessionTest, AStatusRequestEndsAsSoonAsTheInstrumentIsUnplugged) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  sim::SimFaults hung;
  hung.ignoreHost = true;  // the request stays unanswered
  instrument_->SetFaults(hung);
  auto unplug = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(100ms);
    instrument_->Unplug();
  });
  DeviceStatus status;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(session->RequestStatus(status, 1, 60000));
  // Far below the request's own limit: it ended with the reader, not by its timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(status.Empty());
  unplug.get();
}

// A long message that begins while a request waits, and is cut off by the request's
// timeout, must not swallow the replies of the requests that follow.
TEST_F(InstrumentSessionTest, ARequestThatTimedOutMidMessageDoesNotBreakTheNextOnes) {
  auto clock = std::make_shared<sim::ManualSimClock>(1000);
  auto session = OpenOk(clock);
  ASSERT_NE(session, nullptr);
  sim::SimFaults slowAndHung;
  slowAndHung.ignoreHost = true;  // the first request stays unanswered ...
  slowAndHung.reportGapMs = 10;   // ... while a waveform trickles in
  instrument_->SetFaults(slowAndHung);

  DeviceStatus status;
  auto first = std::async(std::launch::async, [&] { return session->RequestStatus(status, 1, 300); });
  while (!session->Reader()->SyncMode()) std::this_thread::yield();
  instrument_->SendMessage(MessageType::kWaveform, std::vector<uint8_t>(10000, 7));
  instrument_->Sync();
  clock->Advance(30);  // the waveform's header and its first data reports, read for the request
  instrument_->Sync();
  EXPECT_FALSE(first.get());

  instrument_->SetFaults({});
  clock->Advance(10);
  for (uint32_t nonce = 2; nonce < 6; ++nonce) {
    EXPECT_TRUE(session->RequestStatus(status, nonce, 2000)) << "request " << nonce;
    EXPECT_EQ(status.SerialNumber(), instrument_->Identity().serialNumber);
  }
}

}  // namespace
}  // namespace zi516
