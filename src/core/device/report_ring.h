#pragma once
// The ring of input-report slots that the reader thread fills and the UI thread consumes.
// A slot handed to the consumer stays its own until it releases it; the reader waits for
// a held slot instead of overwriting it, so the ring itself never loses a report. While
// the reader waits it reads nothing, and the system's queue of the device fills: it keeps
// 64 reports (hidraw per open file, hidapi on Windows) and drops later ones, whole. A
// consumer busy for longer than the ring and that queue last therefore loses reports; the
// inbound assembler loses the message they belonged to, takes the reports that follow as
// its missing payload (its checksum then fails), and assembles again from the next header.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "core/device/hid/hid_device.h"

namespace zi516 {

class ReportRing {
 public:
  static constexpr uint32_t kSlotCount = 4000;
  static constexpr size_t kSlotSize = kReportSize;  // slot k starts at byte 65 * k

  ReportRing() = default;
  ReportRing(const ReportRing&) = delete;
  ReportRing& operator=(const ReportRing&) = delete;

  // The 64-byte report body of `slot` (byte 1 of the slot, after the report ID).
  std::span<const uint8_t, kReportBodySize> Body(uint32_t slot) const {
    return std::span<const uint8_t, kReportBodySize>(bytes_.data() + Offset(slot) + 1, kReportBodySize);
  }

  // Consumer side: the consumer is done with `slot`; the reader may fill it again. Wakes a
  // reader waiting for a slot (WaitForRelease).
  void Release(uint32_t slot);

  // Reader side: a count of releases (and wake-ups), to wait on. Read it before looking
  // at a slot; WaitForRelease(seen) then returns as soon as anything was released since.
  uint32_t Releases() const { return releases_.load(std::memory_order_acquire); }
  void WaitForRelease(uint32_t seen) const;
  // Ends a WaitForRelease without a release (the reader is asked to stop, or to serve a
  // status request).
  void WakeReader();

  // True while `slot` was handed to the consumer and not yet released.
  bool Held(uint32_t slot) const { return held_[slot % kSlotCount].load(std::memory_order_acquire) != 0; }

  // Number of slots handed out and not yet released (a snapshot; for tests and diagnostics).
  uint32_t HeldCount() const;

  // Reader side. Writable body of `slot`; only while the slot is not held.
  std::span<uint8_t, kReportBodySize> MutableBody(uint32_t slot) {
    return std::span<uint8_t, kReportBodySize>(bytes_.data() + Offset(slot) + 1, kReportBodySize);
  }
  // Marks `slot` as handed to the consumer; call before handing it over.
  void MarkHeld(uint32_t slot) { held_[slot % kSlotCount].store(1, std::memory_order_relaxed); }

  // The slot that receives the next report; 0 at start and kept across readers (only one
  // reader exists at a time, and each is joined before the next starts).
  int32_t SlotIndex = 0;

 private:
  static size_t Offset(uint32_t slot) { return static_cast<size_t>(slot % kSlotCount) * kSlotSize; }

  // Report ID bytes stay 0: the program ignores the ID of input reports.
  std::array<uint8_t, kSlotCount * kSlotSize> bytes_{};
  std::array<std::atomic<uint8_t>, kSlotCount> held_{};
  // Counted and waited for under a lock, not with std::atomic::wait: the Windows
  // toolchain's library checks the value outside its lock and can miss a notify, which
  // left the reader asleep with a slot free and a status request waiting for it.
  std::atomic<uint32_t> releases_{0};
  mutable std::mutex releaseMutex_;
  mutable std::condition_variable released_;
};

}  // namespace zi516
