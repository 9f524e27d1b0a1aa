#pragma once
#include <cstdint>
#include <span>

#include "core/firmware/firmware_layout.h"

namespace zi516 {

// The firmware image checksum: the sum modulo 2^32 of the little-endian 32-bit words at
// image offsets 0x8000, 0x8004, 0x8008, ... for every offset below `end`. The image is
// summed as it is, so the caller puts 0 into the checksum word first. A word that runs
// past the end of `image` counts only its bytes inside it (the rest as zero). Returns 0
// when `end` is not above 0x8000.
uint32_t ImageChecksum(std::span<const uint8_t> image, uint32_t end);

}  // namespace zi516
