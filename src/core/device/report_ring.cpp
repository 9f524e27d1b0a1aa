/*
 * Consumers clear a slot's held flag and bump a release counter, and the reader waits on that
 * counter under a mutex.
 */
#include "core/device/report_ring.h"

namespace zi516 {

void ReportRing::Release(uint32_t slot) {
  // The release ordering, paired with Held's acquire load, keeps the consumer's reads of the body
  // ahead of the reader's next fill of this slot.
  held_[slot % kSlotCount].store(0, std::memory_order_release);
  WakeReader();
}

void ReportRing::WaitForRelease(uint32_t seen) const {
  std::unique_lock lock(releaseMutex_);
  released_.wait(lock, [&] { return releases_.load(std::memory_order_acquire) != seen; });
}

void ReportRing::WakeReader() {
  {
    std::lock_guard lock(releaseMutex_);
    releases_.fetch_add(1, std::memory_order_release);
  }
  released_.notify_all();
}

uint32_t ReportRing::HeldCount() const {
  uint32_t n = 0;
  for (const auto& h : held_) n += h.load(std::memory_order_relaxed) != 0;
  return n;
}

}  // namespace zi516
