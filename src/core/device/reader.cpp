#include "core/device/reader.h"

#include <chrono>
#include <cstring>

namespace zi516 {

TDevInThread::TDevInThread(HidDevice& device, ReportRing& ring, MessageAssembler& replyAssembler,
                           PostReport post, std::function<void()> onEnded)
    : Device(device),
      ring_(ring),
      reply_(replyAssembler),
      post_(std::move(post)),
      onEnded_(std::move(onEnded)) {
  thread_ = std::thread([this] { Execute(); });
}

TDevInThread::~TDevInThread() { Stop(); }

void TDevInThread::Stop() {
  terminate_.store(true, std::memory_order_release);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TDevInThread::SetSyncMode(bool on) {
  syncMode_.store(on, std::memory_order_seq_cst);
  // Paired with FeedReply: once syncMode_ is seen false here, a feed either has not begun
  // (and will see the flag) or has to finish before the requester touches the assembler.
  if (!on)
    while (feeding_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void TDevInThread::Execute() {
  // Each report is read into a buffer of the reader's own and only then placed: the mode
  // is decided after the read completes, and the ring is touched only in normal mode.
  uint8_t buffer[kReportBodySize];
  const std::span<uint8_t, kReportBodySize> body(buffer, kReportBodySize);
  bool failed = false;
  int waits = 0;
  while (!Terminating()) {
    // Reports waiting for a ring slot go first, in their order. While they wait and a
    // status request runs, the reader goes on reading for the request: the reply must
    // not wait behind a consumer that is itself waiting for the reply.
    if (!inHand_.empty()) {
      if (TryPostToRing(inHand_.front())) {
        inHand_.pop_front();
        waits = 0;
        continue;
      }
      if (!SyncMode()) {
        WaitForSlot(waits++);
        continue;
      }
    }
    const auto result = Device.ReadReport(body, kReadPollMs);
    if (result == HidDevice::ReadResult::Timeout) continue;
    // A failed read is not handed on; the reader ends: the device is gone.
    if (result == HidDevice::ReadResult::Failed) {
      failed = true;
      break;
    }

    if (SyncMode() && FeedReply(body)) continue;
    if (!inHand_.empty() || !TryPostToRing(body)) {
      inHand_.emplace_back();
      std::memcpy(inHand_.back().data(), body.data(), kReportBodySize);
    }
  }
  finished_.store(true, std::memory_order_release);
  if (failed && onEnded_) onEnded_();
}

bool TDevInThread::FeedReply(std::span<const uint8_t, kReportBodySize> body) {
  // The assembler's buffer belongs to the requester while Complete is set: wait for it
  // both before feeding (a reply left untaken by an earlier request) and after.
  auto waitUntilTaken = [this] {
    while (reply_.IsComplete() && SyncMode() && !Terminating()) std::this_thread::yield();
  };
  waitUntilTaken();
  feeding_.store(true, std::memory_order_seq_cst);
  if (!syncMode_.load(std::memory_order_seq_cst) || Terminating()) {
    feeding_.store(false, std::memory_order_seq_cst);
    return false;
  }
  AssembleReport(reply_, body);
  feeding_.store(false, std::memory_order_seq_cst);
  waitUntilTaken();
  return true;
}

bool TDevInThread::TryPostToRing(std::span<const uint8_t, kReportBodySize> body) {
  if (ring_.SlotIndex < 0 || ring_.SlotIndex >= static_cast<int32_t>(ReportRing::kSlotCount))
    ring_.SlotIndex = 0;
  const auto slot = static_cast<uint32_t>(ring_.SlotIndex);
  // The consumer still holds this slot: the report stays in hand.
  if (ring_.Held(slot)) return false;

  std::memcpy(ring_.MutableBody(slot).data(), body.data(), kReportBodySize);
  ring_.MarkHeld(slot);
  if (!post_ || !post_(slot)) ring_.Release(slot);
  ++ring_.SlotIndex;
  return true;
}

void TDevInThread::WaitForSlot(int waits) {
  // Briefly spinning, then in short sleeps.
  if (waits < 64)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

}  // namespace zi516
