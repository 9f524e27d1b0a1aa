#pragma once
// The layout of the instrument's flash as the firmware update sees it: the one home of
// these numbers for the program, its tools and the simulated instrument.
#include <cstdint>

namespace zi516 {

// Flash address that image offset 0 stands for.
inline constexpr uint32_t kFlashBase = 0x08000000u;
// The whole flash image the update builds (512 KiB).
inline constexpr uint32_t kFlashSize = 0x80000u;
// Image offset of the first byte summed and sent; the boot loader below it is never sent.
inline constexpr uint32_t kFirmwareStart = 0x8000u;
// u32: length of the region sent (end - kFirmwareStart).
inline constexpr uint32_t kFirmwareLengthOffset = 0x8200u;
// u32: the image checksum (0 while it is summed).
inline constexpr uint32_t kFirmwareChecksumOffset = 0x8204u;
// The personalised information block.
inline constexpr uint32_t kInfoBlockOffset = 0xC000u;
inline constexpr uint32_t kInfoBlockSize = 2048;

// Most bytes a firmware package entry may expand to. The HEX text of a full 512 KiB flash
// takes about 1.5 MB with 16-byte records (under 3 MB even with 4-byte ones); a larger
// declared size means a damaged entry, which is refused before it is expanded rather
// than costing memory and time at every connection.
inline constexpr uint32_t kMaxFirmwareTextSize = 4u << 20;

// One firmware block message: address, percent and nonce (u32 each), then the data.
inline constexpr uint32_t kFirmwareBlockHeader = 12;
inline constexpr uint32_t kFirmwareBlockData = 2048;
inline constexpr uint32_t kFirmwareBlockPayload = kFirmwareBlockHeader + kFirmwareBlockData;  // 2060

}  // namespace zi516
