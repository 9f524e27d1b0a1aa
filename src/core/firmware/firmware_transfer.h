#pragma once
// Sending a firmware image to the instrument: the start message twice, the blocks with a
// fresh nonce each, the end message. The pacing is fixed (300 ms between the two starts,
// 1000 ms before the first block, none between blocks); the sleeps, the tick and the
// random numbers are injected so that tests do not pay for the waiting.
#include <cstdint>
#include <functional>
#include <span>

#include "core/firmware/firmware_image.h"

namespace zi516 {

inline constexpr uint32_t kStartRepeatDelayMs = 300;
inline constexpr uint32_t kFirstBlockDelayMs = 1000;

struct FirmwarePacing {
  std::function<void(uint32_t ms)> Sleep;
  std::function<uint32_t()> Tick;      // 32-bit milliseconds
  std::function<uint32_t()> Random31;  // a 31-bit pseudo-random number
};

// Real sleeps, TickCount and NonceRandom31.
FirmwarePacing RealFirmwarePacing();

// The process's generator of 31-bit numbers for block nonces. It is never seeded: any
// sequence serves, since every block carries its nonce. Not for concurrent use.
uint32_t NonceRandom31();

// What a front end shows of a transfer.
class FirmwareTransferObserver {
 public:
  virtual ~FirmwareTransferObserver() = default;
  // The instrument took the start: progress from kFirmwareStart to image.end appears now,
  // before the wait for the first block.
  virtual void TransferBegins(const FirmwareImage& image) { (void)image; }
  // Block at image `offset` is about to be built and sent.
  virtual void BlockBegins(uint32_t offset) { (void)offset; }
};

enum class FirmwareTransferResult {
  Sent,          // every block and the end message were written
  NotConnected,  // the second start message could not be sent; nothing more was sent
  Interrupted,   // a block or the end message could not be sent: the transfer stopped there
};

// Sends one message; true when every report of it was written.
using FirmwareSend = std::function<bool(uint8_t type, std::span<const uint8_t> payload)>;

// Sends `image` to the instrument with serial number `serialNumber`: start (type 3, one
// byte 0), Sleep(300), start again; then TransferBegins, Sleep(1000), and for every block
// BlockBegins and a type-1 message with nonce Random31() + Tick(); then the end (type 2,
// one byte 0). The first start's result is not used.
FirmwareTransferResult SendFirmwareImage(const FirmwareImage& image, uint32_t serialNumber,
                                         const FirmwareSend& send, const FirmwarePacing& pacing,
                                         FirmwareTransferObserver& observer);

}  // namespace zi516
