// The ring's wake-ups between the consumer and a reader waiting for a slot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/device/report_ring.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;

// A release (or wake-up) given just as the reader goes to sleep must still end its wait,
// round after round: a missed one leaves the reader asleep with a slot free.
TEST(ReportRingWakeUp, NoReleaseIsMissedByAReaderGoingToSleep) {
  auto ring = std::make_unique<ReportRing>();
  constexpr int kRounds = 20000;
  std::atomic<int> entered{0};  // rounds whose wait the reader is about to begin
  std::atomic<bool> giveUp{false};
  std::thread reader([&] {
    for (int i = 0; i < kRounds && !giveUp.load(); ++i) {
      const uint32_t seen = ring->Releases();
      entered.store(i + 1);
      ring->WaitForRelease(seen);
    }
  });

  int missedAt = -1;
  for (int i = 0; i < kRounds && missedAt < 0; ++i) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (entered.load() < i + 1) {
      if (std::chrono::steady_clock::now() > deadline) {
        missedAt = i;
        break;
      }
      std::this_thread::yield();
    }
    if (missedAt >= 0) break;
    // Alternate the two ways a waiting reader is woken.
    if (i % 2 == 0)
      ring->Release(static_cast<uint32_t>(i));
    else
      ring->WakeReader();
  }
  giveUp.store(true);
  ring->WakeReader();  // frees a reader left asleep, so the test ends either way
  reader.join();
  EXPECT_EQ(missedAt, -1) << "the reader slept through the wake-up of round " << missedAt - 1;
}

}  // namespace
}  // namespace zi516
