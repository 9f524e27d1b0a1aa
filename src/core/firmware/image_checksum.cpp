/*
 * Adds up the image's little-endian 32-bit words from kFirmwareStart up to a caller-given end,
 * giving a firmware checksum.
 */
#include "core/firmware/image_checksum.h"

namespace zi516 {

uint32_t ImageChecksum(std::span<const uint8_t> image, uint32_t end) {
  uint32_t sum = 0;
  const uint64_t size = image.size();
  // A 64-bit offset cannot wrap when it steps past an end near 2^32, so the loop always stops.
  for (uint64_t offset = kFirmwareStart; offset < end && offset < size; offset += 4) {
    uint32_t word = 0;
    for (uint64_t i = 0; i < 4 && offset + i < size; ++i)
      word |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
    sum += word;
  }
  return sum;
}

}  // namespace zi516
