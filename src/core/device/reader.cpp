#include "core/device/reader.h"

#include <cstring>
#include <mutex>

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
  {
    std::lock_guard lock(reply_.HandOverMutex);
    terminate_.store(true, std::memory_order_release);
  }
  reply_.HandOver.notify_all();
  ring_.WakeReader();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TDevInThread::SetSyncMode(bool on) {
  // The reader feeds the assembler only while holding this lock and after seeing the
  // mode set: once the lock is ours, no feed is under way, and none follows when off.
  {
    std::lock_guard lock(reply_.HandOverMutex);
    syncMode_.store(on, std::memory_order_release);
  }
  reply_.HandOver.notify_all();
  // A reader waiting for a ring slot goes on reading for the request.
  if (on) ring_.WakeReader();
}

bool TDevInThread::AwaitReply(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(reply_.HandOverMutex);
  return reply_.HandOver.wait_for(lock, timeout, [this] { return reply_.IsComplete() || Finished(); }) &&
         reply_.IsComplete();
}

void TDevInThread::Execute() {
  // Each report is read into a buffer of the reader's own and only then placed: the mode
  // is decided after the read completes, and the ring is touched only in normal mode.
  uint8_t buffer[kReportBodySize];
  const std::span<uint8_t, kReportBodySize> body(buffer, kReportBodySize);
  bool failed = false;
  while (!Terminating()) {
    // Reports waiting for a ring slot go first, in their order. While they wait and a
    // status request runs, the reader goes on reading for the request: the reply must
    // not wait behind a consumer that is itself waiting for the reply.
    if (!inHand_.empty()) {
      const uint32_t seen = ring_.Releases();
      if (TryPostToRing(inHand_.front())) {
        inHand_.pop_front();
        continue;
      }
      if (!SyncMode()) {
        // Until the consumer releases a slot, or Stop or a status request wakes us.
        if (!Terminating() && !SyncMode()) ring_.WaitForRelease(seen);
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
  {
    std::lock_guard lock(reply_.HandOverMutex);
    finished_.store(true, std::memory_order_release);
  }
  reply_.HandOver.notify_all();  // a requester waiting for the reply gives up at once
  if (failed && onEnded_) onEnded_();
}

bool TDevInThread::FeedReply(std::span<const uint8_t, kReportBodySize> body) {
  // The assembler's buffer belongs to the requester while Complete is set: wait for it
  // both before feeding (a reply left untaken by an earlier request) and after.
  const auto released = [this] { return !reply_.IsComplete() || !SyncMode() || Terminating(); };
  std::unique_lock lock(reply_.HandOverMutex);
  reply_.HandOver.wait(lock, released);
  if (!SyncMode() || Terminating()) return false;
  AssembleReport(reply_, body);
  if (reply_.IsComplete()) {
    reply_.HandOver.notify_all();
    reply_.HandOver.wait(lock, released);
  }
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

}  // namespace zi516
