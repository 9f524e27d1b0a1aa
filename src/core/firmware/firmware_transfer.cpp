#include "core/firmware/firmware_transfer.h"

#include <chrono>
#include <thread>

#include "core/base/tick.h"
#include "core/device/framing.h"

namespace zi516 {

uint32_t NonceRandom31() {
  // A linear congruential generator, as runtime libraries have them; the top 31 bits.
  static uint32_t state = 0;
  state = state * 0x08088405u + 1u;
  return state >> 1;
}

FirmwarePacing RealFirmwarePacing() {
  return {[](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }, &TickCount,
          &NonceRandom31};
}

FirmwareTransferResult SendFirmwareImage(const FirmwareImage& image, uint32_t serialNumber,
                                         const FirmwareSend& send, const FirmwarePacing& pacing,
                                         FirmwareTransferObserver& observer) {
  const uint8_t zero[1] = {0};
  send(MessageType::kFirmwareStart, zero);
  pacing.Sleep(kStartRepeatDelayMs);
  if (!send(MessageType::kFirmwareStart, zero)) return FirmwareTransferResult::NotConnected;

  observer.TransferBegins(image);
  pacing.Sleep(kFirstBlockDelayMs);
  for (uint32_t offset = kFirmwareStart; offset < image.end; offset += kFirmwareBlockData) {
    observer.BlockBegins(offset);
    const uint32_t nonce = pacing.Random31() + pacing.Tick();
    // A block that cannot be written means the instrument is gone: going on would only
    // pretend the update worked.
    if (!send(MessageType::kFirmwareBlock, EncodeFirmwareBlock(image, offset, nonce, serialNumber)))
      return FirmwareTransferResult::Interrupted;
  }
  // Without its end message the instrument never finishes the update: as lost as a block.
  if (!send(MessageType::kFirmwareEnd, zero)) return FirmwareTransferResult::Interrupted;
  return FirmwareTransferResult::Sent;
}

}  // namespace zi516
