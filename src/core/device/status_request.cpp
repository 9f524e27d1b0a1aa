#include "core/device/status_request.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "core/base/bytes.h"
#include "core/base/tick.h"

namespace zi516 {

bool WaitForReply(MessageAssembler& reply, uint32_t type, std::span<uint8_t> destination, uint32_t timeoutMs,
                  const TDevInThread* reader, const std::function<uint32_t()>& tick) {
  const auto now = [&] { return tick ? tick() : TickCount(); };
  const uint32_t start = now();
  for (;;) {
    if (reply.IsComplete()) {
      const std::span<const uint8_t> message = reply.Message();
      const bool wanted = reply.Type == type && message.size() == destination.size();
      if (wanted) std::copy(message.begin(), message.end(), destination.begin());
      reply.ClearComplete();
      if (wanted) return true;
    }
    if (reader != nullptr && reader->Finished()) {
      // A message the reader completed just before it ended is still good.
      if (reply.IsComplete()) continue;
      return false;
    }
    const uint32_t waited = TickDiff(now(), start);
    if (waited > timeoutMs) return false;
    // Blocks until the reader completes a message or ends, at most until the timeout
    // (one tick past it, so the next check sees it passed); no events are processed here.
    // Without a reader the caller completes the messages itself, between the clock's ticks.
    const std::chrono::milliseconds left(timeoutMs - waited + 1);
    if (reader != nullptr)
      reader->AwaitReply(left);
    else
      std::this_thread::yield();
  }
}

bool RequestStatus(HidDevice* device, TDevInThread* reader, MessageAssembler& reply, DeviceStatus& status,
                   uint32_t nonce, uint32_t timeoutMs, bool* sent) {
  if (sent != nullptr) *sent = false;
  if (device == nullptr || reader == nullptr || reader->Finished()) return false;
  // Synchronous mode is off, so the reader keeps out of the assembler: start it afresh.
  reply.State = 0;
  reply.ClearComplete();
  reader->SetSyncMode(true);
  std::array<uint8_t, 4> payload{};
  write_u32le(payload, 0, nonce);
  const bool written = SendDeviceMessage(device, true, MessageType::kStatusRequest, payload.data(),
                                         static_cast<int32_t>(payload.size()));
  if (sent != nullptr) *sent = written;
  std::array<uint8_t, kDeviceStatusSize> received{};
  const bool ok = written && WaitForReply(reply, MessageType::kStatusReply, received, timeoutMs, reader);
  if (ok) {
    std::copy(received.begin(), received.end(), status.bytes.begin());
    UnscrambleStatus(status, nonce);
  }
  reader->SetSyncMode(false);
  return ok;
}

}  // namespace zi516
