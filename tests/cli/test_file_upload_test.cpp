// zi516-cli upload against the simulated instrument: the test file received, and each way
// the wait can end without one (no answer in time, the instrument unplugged, an answer
// too short to be a test file, a request that cannot be sent) with what the command says.
#include "cli/lib/test_file_upload.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "core/sim/sim_backend.h"
#include "support/private_runtime_dir.h"

namespace zi516::cli {
namespace {

using namespace std::chrono_literals;
using Outcome = UploadedTestFile::Outcome;

class TestFileUpload : public testing::Test {
 protected:
  // The device lock lives in a runtime folder of this test alone.
  void SetUp() override {
    runtime_.emplace("zi516-upload-test");
    ASSERT_TRUE(runtime_->Made());
    auto backend = std::make_unique<sim::SimBackend>(std::make_shared<sim::SteadySimClock>());
    instrument_ = backend->SharedInstrument();
    instrument_->Plug();
    std::string error;
    session_ = InstrumentSession::Open(std::move(backend), error);
    ASSERT_NE(session_, nullptr) << error;
  }
  void TearDown() override {
    session_.reset();
    runtime_.reset();
  }
  // The instrument takes the request but answers it only long after any wait here.
  void Hang() {
    sim::SimFaults faults;
    faults.replyDelayMs = 10 * 60 * 1000;
    instrument_->SetFaults(faults);
  }

  std::optional<testing_support::PrivateRuntimeDir> runtime_;
  std::shared_ptr<sim::SimInstrument> instrument_;
  std::unique_ptr<InstrumentSession> session_;
};

TEST_F(TestFileUpload, ReceivesTheInstrumentsTestFile) {
  std::vector<uint8_t> held(kTestFileImageSize);
  for (size_t i = 0; i < held.size(); ++i) held[i] = static_cast<uint8_t>(i * 7 + 1);
  instrument_->SetTestFile(std::span<const uint8_t, kTestFileImageSize>(held.data(), held.size()));
  const UploadedTestFile upload = RequestTestFile(*session_, 5s);
  ASSERT_EQ(upload.outcome, Outcome::Received);
  ASSERT_TRUE(upload.image.has_value());
  EXPECT_TRUE(std::ranges::equal(upload.image->bytes(), held));
  EXPECT_EQ(UploadFailureText(upload, 5), "");
}

TEST_F(TestFileUpload, NoAnswerInTimeIsATimeout) {
  Hang();
  const auto start = std::chrono::steady_clock::now();
  const UploadedTestFile upload = RequestTestFile(*session_, 200ms);
  EXPECT_EQ(upload.outcome, Outcome::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "it must wait the time it was given";
  EXPECT_FALSE(upload.image.has_value());
  EXPECT_EQ(UploadFailureText(upload, 0.2), "the instrument sent no test file within 0.2 s");
}

TEST_F(TestFileUpload, AnInstrumentUnpluggedWhileItIsAwaitedIsGone) {
  Hang();
  // Unplugged once the request has reached it, long before the wait would end.
  std::thread unplug([this] {
    for (int i = 0; i < 5000 && instrument_->Counters().reportsReceived == 0; ++i) std::this_thread::sleep_for(1ms);
    instrument_->Unplug();
  });
  const auto start = std::chrono::steady_clock::now();
  const UploadedTestFile upload = RequestTestFile(*session_, 10s);
  unplug.join();
  EXPECT_EQ(upload.outcome, Outcome::Gone);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the wait ends with the connection";
  EXPECT_EQ(UploadFailureText(upload, 10), "the instrument was disconnected before it sent its test file");
}

TEST_F(TestFileUpload, AShortAnswerIsNoTestFile) {
  Hang();
  const std::vector<uint8_t> part(100, 0x11);
  instrument_->SendMessage(MessageType::kTestFileUpload, part);
  const UploadedTestFile upload = RequestTestFile(*session_, 5s);
  EXPECT_EQ(upload.outcome, Outcome::Short);
  EXPECT_EQ(upload.payloadBytes, 100u);
  EXPECT_FALSE(upload.image.has_value());
  EXPECT_EQ(UploadFailureText(upload, 5), "the instrument sent a test file of 100 bytes; a test file has 9648");
}

TEST_F(TestFileUpload, ARequestThatCannotBeSentIsTheTransferWarning) {
  instrument_->Unplug();
  // The reader notices the removal; then nothing can be sent.
  for (int i = 0; i < 500 && session_->ReaderRunning(); ++i) std::this_thread::sleep_for(1ms);
  const UploadedTestFile upload = RequestTestFile(*session_, 5s);
  EXPECT_EQ(upload.outcome, Outcome::SendFailed);
  EXPECT_EQ(UploadFailureText(upload, 5), "数据转输失败，请检查设备电源、USB连接情况!");
}

}  // namespace
}  // namespace zi516::cli
