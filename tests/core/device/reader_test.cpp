#include "core/device/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/bytes.h"
#include "support/process_cpu.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;
using Body = std::array<uint8_t, kReportBodySize>;

// A device whose reads are scripted by the test: each entry is a report body or a
// failure; with nothing scripted a read waits for its timeout and reports Timeout.
class ScriptedDevice final : public HidDevice {
 public:
  void Push(const Body& b) {
    std::lock_guard lock(m_);
    script_.push_back(b);
    cv_.notify_all();
  }
  void PushFailure() {
    std::lock_guard lock(m_);
    script_.push_back(std::nullopt);
    cv_.notify_all();
  }
  size_t Pending() {
    std::lock_guard lock(m_);
    return script_.size();
  }

  bool WriteReport(std::span<const uint8_t, kReportSize>) override { return true; }
  ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) override {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !script_.empty(); }))
      return ReadResult::Timeout;
    auto next = script_.front();
    script_.pop_front();
    ++reads;
    if (!next) return ReadResult::Failed;
    std::copy(next->begin(), next->end(), body.begin());
    return ReadResult::Report;
  }
  const HidDeviceInfo& Info() const override { return info_; }

  std::atomic<int> reads{0};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::optional<Body>> script_;
  HidDeviceInfo info_;
};

Body Numbered(uint32_t n) {
  Body b{};
  write_u32le(b, 0, n);
  b[63] = static_cast<uint8_t>(n * 3);
  return b;
}

// The consumer's side as the UI thread sees it: a queue of posted slots.
class Consumer {
 public:
  explicit Consumer(ReportRing& ring) : ring_(ring) {}
  TDevInThread::PostReport Poster() {
    return [this](uint32_t slot) {
      std::lock_guard lock(m_);
      posted_.push_back(slot);
      cv_.notify_all();
      return true;
    };
  }
  // Waits for `n` posts; returns the slots posted so far.
  std::vector<uint32_t> WaitFor(size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, limit, [&] { return posted_.size() >= n; });
    return posted_;
  }
  // Reads and releases the slots in order, as the UI thread would.
  std::vector<uint32_t> DrainNumbers() {
    std::vector<uint32_t> slots;
    {
      std::lock_guard lock(m_);
      slots.assign(posted_.begin() + static_cast<long>(drained_), posted_.end());
      drained_ = posted_.size();
    }
    std::vector<uint32_t> numbers;
    for (uint32_t s : slots) {
      const auto body = ring_.Body(s);
      numbers.push_back(*read_u32le(Bytes(body.data(), body.size()), 0));
      ring_.Release(s);
    }
    return numbers;
  }

 private:
  ReportRing& ring_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<uint32_t> posted_;
  size_t drained_ = 0;
};

template <class Pred>
bool Eventually(Pred p, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!p()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class ReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<ReportRing> ring = std::make_unique<ReportRing>();
  std::unique_ptr<MessageAssembler> reply = std::make_unique<MessageAssembler>();
  ScriptedDevice dev;
  Consumer consumer{*ring};
};

TEST_F(ReaderTest, NormalModePostsEachReportInItsOwnSlotInOrder) {
  ring->SlotIndex = 3998;  // kept from an earlier reader; wraps after slot 3999
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  for (uint32_t i = 0; i < 4; ++i) dev.Push(Numbered(i));
  EXPECT_EQ(consumer.WaitFor(4), (std::vector<uint32_t>{3998, 3999, 0, 1}));
  EXPECT_EQ(consumer.DrainNumbers(), (std::vector<uint32_t>{0, 1, 2, 3}));
  reader.Stop();
  EXPECT_EQ(ring->SlotIndex, 2);
  EXPECT_EQ(ring->HeldCount(), 0u);
}

TEST_F(ReaderTest, ReportsWithoutATakerAreDroppedButTheSlotIndexAdvances) {
  struct Case {
    const char* what;
    TDevInThread::PostReport post;
  } cases[] = {
      {"no callback", nullptr},
      {"callback declines", [](uint32_t) { return false; }},
  };
  for (auto& c : cases) {
    ring->SlotIndex = 10;
    TDevInThread reader(dev, *ring, *reply, c.post);
    for (uint32_t i = 0; i < 3; ++i) dev.Push(Numbered(i));
    ASSERT_TRUE(Eventually([&] { return dev.Pending() == 0; })) << c.what;
    reader.Stop();
    EXPECT_EQ(ring->SlotIndex, 13) << c.what;
    EXPECT_EQ(ring->HeldCount(), 0u) << c.what;
  }
}

TEST_F(ReaderTest, AFailedReadIsNotPostedAndEndsTheReaderWithANotice) {
  std::atomic<int> ended{0};
  TDevInThread reader(dev, *ring, *reply, consumer.Poster(), [&] { ++ended; });
  dev.Push(Numbered(1));
  dev.PushFailure();
  dev.Push(Numbered(2));
  ASSERT_TRUE(Eventually([&] { return ended.load() == 1; }));
  EXPECT_TRUE(reader.Finished());
  EXPECT_EQ(consumer.DrainNumbers(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(dev.Pending(), 1u) << "nothing is read after the failure";
  EXPECT_EQ(ring->SlotIndex, 1);
  reader.Stop();
  EXPECT_EQ(ended.load(), 1);
}

TEST_F(ReaderTest, AStoppedReaderGivesNoEndNotice) {
  std::atomic<int> ended{0};
  {
    TDevInThread reader(dev, *ring, *reply, consumer.Poster(), [&] { ++ended; });
    dev.Push(Numbered(1));
    consumer.WaitFor(1);
  }
  EXPECT_EQ(ended.load(), 0);
}

TEST_F(ReaderTest, HeldSlotsAreNeverOverwrittenTheReaderWaitsInstead) {
  constexpr uint32_t kTotal = ReportRing::kSlotCount + 10;
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  for (uint32_t i = 0; i < kTotal; ++i) dev.Push(Numbered(i));
  consumer.WaitFor(ReportRing::kSlotCount);
  std::this_thread::sleep_for(20ms);  // give an unguarded reader time to overwrite
  EXPECT_EQ(consumer.WaitFor(0).size(), ReportRing::kSlotCount);
  EXPECT_EQ(ring->HeldCount(), ReportRing::kSlotCount);
  // The first slots still hold the first reports.
  EXPECT_EQ(ring->Body(0)[0], 0);
  EXPECT_EQ(ring->Body(5)[0], 5);

  std::vector<uint32_t> numbers = consumer.DrainNumbers();
  consumer.WaitFor(kTotal);
  auto rest = consumer.DrainNumbers();
  numbers.insert(numbers.end(), rest.begin(), rest.end());
  ASSERT_EQ(numbers.size(), kTotal);
  for (uint32_t i = 0; i < kTotal; ++i) ASSERT_EQ(numbers[i], i);
}

TEST_F(ReaderTest, StopEndsAReaderWaitingForAHeldSlot) {
  auto reader = std::make_unique<TDevInThread>(dev, *ring, *reply, consumer.Poster());
  for (uint32_t i = 0; i < ReportRing::kSlotCount + 1; ++i) dev.Push(Numbered(i));
  consumer.WaitFor(ReportRing::kSlotCount);
  ASSERT_TRUE(Eventually([&] { return dev.Pending() == 0; }));
  reader->Stop();
  EXPECT_TRUE(reader->Finished());
  reader->Stop();  // a second stop is harmless
  reader.reset();
}

// While every slot is held (the UI thread busy, as during a firmware update) the reader
// blocks until one is released, rather than looking again and again.
TEST_F(ReaderTest, AReaderWaitingForAHeldSlotUsesNoProcessorTime) {
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  constexpr uint32_t kTotal = ReportRing::kSlotCount + 1;
  for (uint32_t i = 0; i < kTotal; ++i) dev.Push(Numbered(i));
  consumer.WaitFor(ReportRing::kSlotCount);
  ASSERT_TRUE(Eventually([&] { return dev.Pending() == 0; }));
  const auto cpu = ::testing_support::ProcessCpuDuring([] { std::this_thread::sleep_for(500ms); });
  EXPECT_LT(cpu, 25ms) << "the waiting reader used " << cpu.count() << " us of processor time in 500 ms";
  // A release wakes it: the report it held reaches the ring.
  consumer.DrainNumbers();
  EXPECT_EQ(consumer.WaitFor(kTotal).size(), kTotal);
}

// The instrument's side of one inbound message: header report, then payload reports.
std::vector<Body> Reply(uint32_t type, const std::vector<uint8_t>& payload) {
  std::vector<Body> out(1 + (payload.size() + 63) / 64);
  write_u32le(out[0], 0, 0xAAAAAAAAu);
  write_u32le(out[0], 4, 0x55555555u);
  write_u32le(out[0], 8, static_cast<uint32_t>(payload.size()));
  write_u32le(out[0], 12, ByteSum(payload));
  write_u32le(out[0], 16, type);
  for (size_t i = 0; i < payload.size(); ++i) out[1 + i / 64][i % 64] = payload[i];
  return out;
}

TEST_F(ReaderTest, SynchronousModeAssemblesTheReplyAndWaitsUntilItIsTaken) {
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  reader.SetSyncMode(true);
  const std::vector<uint8_t> status(48, 0x9A), log = {'o', 'k', 0};
  for (const auto& b : Reply(MessageType::kStatusReply, status)) dev.Push(b);
  for (const auto& b : Reply(MessageType::kLogLine, log)) dev.Push(b);
  dev.Push(Numbered(77));

  ASSERT_TRUE(Eventually([&] { return reply->IsComplete(); }));
  EXPECT_EQ(reply->Type, MessageType::kStatusReply);
  EXPECT_EQ(reply->Copy().Payload, status);
  // While the reply is untaken the reader reads nothing more.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(dev.Pending(), 3u);
  EXPECT_EQ(reply->Type, MessageType::kStatusReply);

  reply->ClearComplete();
  ASSERT_TRUE(Eventually([&] { return reply->IsComplete(); }));
  EXPECT_EQ(reply->Type, MessageType::kLogLine);
  // Ending synchronous mode releases the reader, whose next report is posted again.
  reader.SetSyncMode(false);
  consumer.WaitFor(1);
  EXPECT_EQ(consumer.DrainNumbers(), (std::vector<uint32_t>{77}));
  reader.Stop();
  EXPECT_EQ(ring->SlotIndex, 1) << "reads in synchronous mode take no slot";
}

TEST_F(ReaderTest, AFullRingDoesNotHoldBackAStatusReply) {
  // The consumer (the UI thread) is busy: every slot is held and one more report waits.
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  constexpr uint32_t kTotal = ReportRing::kSlotCount + 1;
  for (uint32_t i = 0; i < kTotal; ++i) dev.Push(Numbered(i));
  consumer.WaitFor(ReportRing::kSlotCount);
  ASSERT_TRUE(Eventually([&] { return dev.Pending() == 0; }));

  // It is busy waiting for the status reply, which must still be assembled.
  reader.SetSyncMode(true);
  const std::vector<uint8_t> status(48, 0x3C);
  for (const auto& b : Reply(MessageType::kStatusReply, status)) dev.Push(b);
  ASSERT_TRUE(Eventually([&] { return reply->IsComplete(); })) << "the reply waited behind the full ring";
  EXPECT_EQ(reply->Copy().Payload, status);
  reply->ClearComplete();
  reader.SetSyncMode(false);

  // The report kept in hand still reaches the ring, after the others, once a slot is free.
  std::vector<uint32_t> numbers = consumer.DrainNumbers();
  consumer.WaitFor(kTotal);
  const auto rest = consumer.DrainNumbers();
  numbers.insert(numbers.end(), rest.begin(), rest.end());
  ASSERT_EQ(numbers.size(), kTotal);
  for (uint32_t i = 0; i < kTotal; ++i) ASSERT_EQ(numbers[i], i);
}

TEST_F(ReaderTest, AReplyLeftUntakenIsNotOverwrittenByTheNextRequest) {
  // A reply completed after the requester gave up; the requester of the next request sets
  // synchronous mode again before clearing Complete.
  TDevInThread reader(dev, *ring, *reply, consumer.Poster());
  reader.SetSyncMode(true);
  for (const auto& b : Reply(MessageType::kStatusReply, std::vector<uint8_t>(48, 1))) dev.Push(b);
  ASSERT_TRUE(Eventually([&] { return reply->IsComplete(); }));
  reader.SetSyncMode(false);
  reader.SetSyncMode(true);
  for (const auto& b : Reply(MessageType::kStatusReply, std::vector<uint8_t>(48, 2))) dev.Push(b);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(reply->Payload[0], 1) << "the untaken reply's buffer was written";
  reply->ClearComplete();
  ASSERT_TRUE(Eventually([&] { return reply->IsComplete(); }));
  EXPECT_EQ(reply->Payload[0], 2);
  reader.SetSyncMode(false);
  reader.Stop();
}

}  // namespace
}  // namespace zi516
