// The session zi516-cli commands share, against the simulated instrument: finding and
// locking the instrument, the status request, messages assembled from posted reports,
// removal, and the lock given back at the end.
#include "cli/lib/device_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "core/device/code_record.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_content.h"

namespace zi516::cli {
namespace {

using namespace std::chrono_literals;

class DeviceSessionTest : public testing::Test {
 protected:
  // The device lock lives in a runtime folder of this test alone, so other programs and
  // tests running at the same time neither see nor disturb it.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "zi516-cli-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    runtime_ = tmpl;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(runtime_, ec);
  }

  // A quiet instrument (nothing produced by itself), plugged unless told otherwise.
  std::unique_ptr<sim::SimBackend> Backend(bool plugged = true) {
    auto backend = std::make_unique<sim::SimBackend>(std::make_shared<sim::SteadySimClock>());
    instrument_ = backend->SharedInstrument();
    if (plugged) instrument_->Plug();
    return backend;
  }

  std::unique_ptr<DeviceSession> OpenOk() {
    std::string error;
    auto session = DeviceSession::Open(Backend(), error);
    EXPECT_NE(session, nullptr) << error;
    return session;
  }

  // The next message of `type`, skipping others; nullopt when none comes within 5 s.
  static std::optional<DeviceMessage> Expect(DeviceSession& session, uint32_t type) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    DeviceMessage m;
    while (std::chrono::steady_clock::now() < deadline) {
      if (session.NextMessage(m, 100ms) == DeviceSession::Next::Message && m.Type == type) return m;
    }
    return std::nullopt;
  }

  std::string runtime_;
  std::optional<std::string> saved_;
  std::shared_ptr<sim::SimInstrument> instrument_;
};

TEST_F(DeviceSessionTest, RefusesWithAMessageWhenItCannotStart) {
  std::string error;
  EXPECT_EQ(DeviceSession::Open(nullptr, error), nullptr);
  EXPECT_EQ(error, "no such device backend");

  error.clear();
  EXPECT_EQ(DeviceSession::Open(Backend(/*plugged=*/false), error), nullptr);
  EXPECT_EQ(error, "no ZI-516 instrument is attached");

  // Another program reads the instrument: it holds the lock.
  NamedMutex other(kDeviceLockName);
  ASSERT_TRUE(other.held());
  error.clear();
  EXPECT_EQ(DeviceSession::Open(Backend(), error), nullptr);
  EXPECT_EQ(error, "the instrument is in use by another program (a running ZI-516 manager)");
  // Refused before the reader started: the instrument saw nothing of us.
  EXPECT_EQ(instrument_->Counters().reportsReceived, 0u);
}

TEST_F(DeviceSessionTest, RefusesWhenTheLockFolderIsUnusable) {
  // A runtime folder that is open to others is refused by the lock, so no lock can be had.
  const std::string open = runtime_ + "/open";
  std::filesystem::create_directories(open + "/zi516");
  std::filesystem::permissions(open + "/zi516", std::filesystem::perms::all);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  std::string error;
  EXPECT_EQ(DeviceSession::Open(Backend(), error), nullptr);
  EXPECT_EQ(error, "the device lock cannot be taken (the per-user runtime folder is unusable)");
}

TEST_F(DeviceSessionTest, HoldsTheLockWhileOpenAndGivesItBack) {
  {
    auto session = OpenOk();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->Connected());
    NamedMutex probe(kDeviceLockName);
    EXPECT_TRUE(probe.alreadyExists());
  }
  NamedMutex after(kDeviceLockName);
  EXPECT_TRUE(after.held());
}

TEST_F(DeviceSessionTest, StatusRequestGivesTheInstrumentsIdentity) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  DeviceStatus status;
  ASSERT_TRUE(session->RequestStatus(status, 0x12345678u, 5000));
  const sim::StatusRecord identity = instrument_->Identity();
  EXPECT_EQ(status.SerialNumber(), identity.serialNumber);
  EXPECT_EQ(status.FirmwareVersion(), identity.firmwareVersion);
  EXPECT_EQ(status.FirmwareChecksum(), identity.firmwareChecksum);
}

TEST_F(DeviceSessionTest, StatusRequestFailsWhenTheInstrumentDoesNotAnswer) {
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

TEST_F(DeviceSessionTest, DeliversMessagesInOrderAndWholeAcrossReports) {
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
  ASSERT_EQ(session->NextMessage(m, 5s), DeviceSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kCodeCaptured);
  EXPECT_EQ(m.Payload, a);
  ASSERT_EQ(session->NextMessage(m, 5s), DeviceSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kLogLine);
  ASSERT_EQ(session->NextMessage(m, 5s), DeviceSession::Next::Message);
  EXPECT_EQ(m.Type, MessageType::kCodeCaptured);
  const CodeRecord got = ParseCodeRecord(m.Payload);
  EXPECT_EQ(got.carrier, second.carrier);
  EXPECT_EQ(got.fullCode, second.fullCode);

  EXPECT_EQ(session->NextMessage(m, 50ms), DeviceSession::Next::Timeout);
}

TEST_F(DeviceSessionTest, ReadStatusCommandIsAnsweredByALogLine) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  const uint8_t payload[1] = {0};
  ASSERT_TRUE(session->Send(MessageType::kReadStatus, payload));
  const auto log = Expect(*session, MessageType::kLogLine);
  ASSERT_TRUE(log.has_value());
  const std::string text(log->Payload.begin(), log->Payload.end());
  EXPECT_NE(text.find("1906240137"), std::string::npos) << text;
}

TEST_F(DeviceSessionTest, RemovalEndsTheSession) {
  auto session = OpenOk();
  ASSERT_NE(session, nullptr);
  instrument_->Unplug();
  DeviceMessage m;
  EXPECT_EQ(session->NextMessage(m, 5s), DeviceSession::Next::Gone);
  EXPECT_FALSE(session->Connected());
  const uint8_t payload[1] = {0};
  EXPECT_FALSE(session->Send(MessageType::kReadStatus, payload));
  DeviceStatus status;
  EXPECT_FALSE(session->RequestStatus(status, 1, 100));
}

}  // namespace
}  // namespace zi516::cli
