#pragma once
// The default information block: the table the firmware update starts from before the
// release's information-block text is loaded over it. It belongs to the firmware release
// (firmware-release/default-info-block.bin) and is compiled in from there at build time.
#include <cstdint>
#include <span>

#include "core/firmware/firmware_layout.h"

namespace zi516 {

// The 2048 bytes of the default information block (static storage; never changes).
std::span<const uint8_t, kInfoBlockSize> DefaultInfoBlock();

}  // namespace zi516
