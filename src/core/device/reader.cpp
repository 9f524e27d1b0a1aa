#include "core/device/reader.h"

#include <chrono>
#include <cstring>

namespace zi516 {

TDevInThread::TDevInThread(HidDevice& device, ReportRing& ring, MessageAssembler& replyAssembler,
                           PostReport post)
    : Device(device), ring_(ring), reply_(replyAssembler), post_(std::move(post)) {
  thread_ = std::thread([this] { Execute(); });
}

TDevInThread::~TDevInThread() { Stop(); }

void TDevInThread::Stop() {
  terminate_.store(true, std::memory_order_release);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TDevInThread::Execute() {
  // Each report is read into a buffer of the reader's own and only then placed: the mode
  // is decided after the read completes, and the ring is touched only in normal mode.
  uint8_t buffer[kReportBodySize];
  const std::span<uint8_t, kReportBodySize> body(buffer, kReportBodySize);
  while (!Terminating()) {
    const auto result = Device.ReadReport(body, kReadPollMs);
    if (result == HidDevice::ReadResult::Timeout) continue;
    // A failed read is not handed on; the reader ends until the device is taken again.
    if (result == HidDevice::ReadResult::Failed) break;

    if (SyncMode() && FeedReply(body)) continue;
    if (Terminating()) break;
    if (!PostToRing(body)) break;
  }
  finished_.store(true, std::memory_order_release);
}

bool TDevInThread::FeedReply(std::span<const uint8_t, kReportBodySize> body) {
  // The assembler's buffer belongs to the requester while Complete is set: wait for it
  // both before feeding (a reply left untaken by an earlier request) and after.
  auto waitUntilTaken = [this] {
    while (reply_.IsComplete() && SyncMode() && !Terminating()) std::this_thread::yield();
  };
  waitUntilTaken();
  if (!SyncMode() || Terminating()) return false;
  AssembleReport(reply_, body);
  waitUntilTaken();
  return true;
}

bool TDevInThread::PostToRing(std::span<const uint8_t, kReportBodySize> body) {
  if (ring_.SlotIndex < 0 || ring_.SlotIndex >= static_cast<int32_t>(ReportRing::kSlotCount)) ring_.SlotIndex = 0;
  const auto slot = static_cast<uint32_t>(ring_.SlotIndex);

  // The consumer still holds this slot: wait, briefly spinning, then in short sleeps.
  for (int spins = 0; ring_.Held(slot); ++spins) {
    if (Terminating()) return false;
    if (spins < 64)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  std::memcpy(ring_.MutableBody(slot).data(), body.data(), kReportBodySize);
  ring_.MarkHeld(slot);
  if (!post_ || !post_(slot)) ring_.Release(slot);
  ++ring_.SlotIndex;
  return true;
}

}  // namespace zi516
