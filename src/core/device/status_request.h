#pragma once
// The one exchange in which the requester waits for the instrument's answer: the status
// request. The reader feeds the reply assembler on its own thread meanwhile (synchronous
// mode); `Complete` hands each finished message over.
#include <cstdint>
#include <functional>
#include <span>

#include "core/device/device_status.h"
#include "core/device/framing.h"
#include "core/device/reader.h"

namespace zi516 {

inline constexpr uint32_t kStatusReplyTimeoutMs = 5000;

// Waits on `reply` until a completed message of `type` whose length equals
// destination.size() arrives, copies its payload to `destination`, clears `Complete` and
// returns true. Every other completed message (another type, or a wrong length) is
// dropped and the wait goes on. Returns false, leaving `destination` unchanged, at the
// first check after more than `timeoutMs` have passed (unsigned 32-bit tick arithmetic),
// or at once when `reader` (if given) has ended: no reply can come any more. A message
// completed before the reader ended is still taken. It never runs an event loop; `tick`
// is the clock (TickCount by default). With a reader it blocks between the messages the
// reader completes; without one (a caller that fills `reply` itself, between the calls of
// `tick`) it only yields.
bool WaitForReply(MessageAssembler& reply, uint32_t type, std::span<uint8_t> destination, uint32_t timeoutMs,
                  const TDevInThread* reader = nullptr, const std::function<uint32_t()>& tick = {});

// The status request: with `reader` in synchronous mode, sends a type-4 request carrying
// `nonce` and waits up to `timeoutMs` for the 48-byte reply, which it unscrambles into
// `status`. The reply assembler starts afresh (waiting for a header, nothing complete), so
// a message that an earlier, timed-out request left half assembled cannot swallow this
// reply. Returns false at once, sending nothing, when `device` or `reader` is null or the
// reader has ended; false at once when the request could not be written (no answer can
// come); false after the timeout, or as soon as the reader ends, with `status` unchanged.
// `sent`, when given, tells whether the request was written. Synchronous mode is always
// cleared again before it returns.
bool RequestStatus(HidDevice* device, TDevInThread* reader, MessageAssembler& reply, DeviceStatus& status,
                   uint32_t nonce, uint32_t timeoutMs = kStatusReplyTimeoutMs, bool* sent = nullptr);

}  // namespace zi516
