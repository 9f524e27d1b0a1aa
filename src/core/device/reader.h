#pragma once
// The report reader: a thread that takes the instrument's input reports one at a time.
// Normal mode: each report goes into the next ring slot, which is handed to the consumer
// through a callback (the program turns it into an event posted to its main window).
// Synchronous mode (during a status request): the reader feeds each report to the reply
// assembler itself and, once a message is complete, waits until the requester has taken
// it or has ended synchronous mode. A report that finds its ring slot still held by the
// consumer is kept in hand until the slot is free; meanwhile the reader serves a status
// request, so a full ring never blocks the reply.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

#include "core/device/framing.h"
#include "core/device/hid/hid_device.h"
#include "core/device/report_ring.h"

namespace zi516 {

class TDevInThread {
 public:
  // Called on the reader thread with a filled slot. Return true when the consumer took the
  // slot (it calls ReportRing::Release once done with it); false when there is nobody to
  // take it yet, in which case the report is dropped and the slot freed at once.
  using PostReport = std::function<bool(uint32_t slot)>;

  // How long one read waits before the reader looks at its termination request again. A
  // read returns as soon as a report is there, so this bounds only how long Stop() takes
  // (well inside 100 ms); an idle reader wakes only twenty times a second.
  static constexpr int kReadPollMs = 50;

  // Starts the thread at once. `device`, `ring` and `replyAssembler` must outlive it (stop
  // the reader before freeing any of them). A null `post` drops every normal-mode report.
  // `onEnded`, when given, is called once on the reader thread when the reader ends by
  // itself after a failed read (the device is gone), never after Stop. Reports still in
  // the reader's hand when it ends (waiting for a held slot) are dropped.
  TDevInThread(HidDevice& device, ReportRing& ring, MessageAssembler& replyAssembler, PostReport post,
               std::function<void()> onEnded = {});
  // Stops and joins.
  ~TDevInThread();

  TDevInThread(const TDevInThread&) = delete;
  TDevInThread& operator=(const TDevInThread&) = delete;

  // Asks the thread to end after its current read and waits until it has ended. Safe to
  // call more than once; never call it from the reader's own callback.
  void Stop();

  // True once the thread has left its loop: stopped, or by itself after a failed read.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // Synchronous mode, set and cleared by the status request on the UI thread. Clearing it
  // returns once the reader has let go of the reply assembler: until synchronous mode is
  // set again, the requester alone may touch it (and reset it).
  void SetSyncMode(bool on);
  bool SyncMode() const { return syncMode_.load(std::memory_order_acquire); }

  // The requester's wait: blocks until the reply assembler holds a completed message, the
  // reader has ended, or `timeout` has passed. True when a completed message is there.
  bool AwaitReply(std::chrono::milliseconds timeout) const;

  HidDevice& Device;

 private:
  void Execute();
  bool Terminating() const { return terminate_.load(std::memory_order_acquire); }
  // Feeds one report to the reply assembler and waits while its message is untaken.
  // Returns false when synchronous mode ended before the report could be fed.
  bool FeedReply(std::span<const uint8_t, kReportBodySize> body);
  // Puts one report into the next ring slot and hands it over. False, changing nothing,
  // while the consumer still holds that slot.
  bool TryPostToRing(std::span<const uint8_t, kReportBodySize> body);

  ReportRing& ring_;
  MessageAssembler& reply_;
  PostReport post_;
  std::function<void()> onEnded_;
  // Reports read while the next ring slot was held, oldest first (reader thread only).
  std::deque<std::array<uint8_t, kReportBodySize>> inHand_;
  // Changed only under the reply assembler's HandOverMutex, which the reader holds while
  // it feeds the assembler; read without it where a stale value is harmless.
  std::atomic<bool> syncMode_{false};
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace zi516
