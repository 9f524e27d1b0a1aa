#pragma once
// The report reader: a thread that takes the instrument's input reports one at a time.
// Normal mode: each report goes into the next ring slot, which is handed to the consumer
// through a callback (the program turns it into an event posted to its main window).
// Synchronous mode (during a status request): the reader feeds each report to the reply
// assembler itself and, once a message is complete, waits until the requester has taken
// it or has ended synchronous mode.
#include <atomic>
#include <cstdint>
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
  TDevInThread(HidDevice& device, ReportRing& ring, MessageAssembler& replyAssembler, PostReport post);
  // Stops and joins.
  ~TDevInThread();

  TDevInThread(const TDevInThread&) = delete;
  TDevInThread& operator=(const TDevInThread&) = delete;

  // Asks the thread to end after its current read and waits until it has ended. Safe to
  // call more than once; never call it from the reader's own callback.
  void Stop();

  // True once the thread has left its loop: stopped, or by itself after a failed read.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // Synchronous mode, set and cleared by the status request on the UI thread.
  void SetSyncMode(bool on) { syncMode_.store(on, std::memory_order_release); }
  bool SyncMode() const { return syncMode_.load(std::memory_order_acquire); }

  HidDevice& Device;

 private:
  void Execute();
  bool Terminating() const { return terminate_.load(std::memory_order_acquire); }
  // Feeds one report to the reply assembler and waits while its message is untaken.
  // Returns false when synchronous mode ended before the report could be fed.
  bool FeedReply(std::span<const uint8_t, kReportBodySize> body);
  // Puts one report into the next ring slot and hands it over. False when termination
  // was requested while waiting for the slot.
  bool PostToRing(std::span<const uint8_t, kReportBodySize> body);

  ReportRing& ring_;
  MessageAssembler& reply_;
  PostReport post_;
  std::atomic<bool> syncMode_{false};
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace zi516
