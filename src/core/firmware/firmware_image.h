#pragma once
// The firmware image the update sends to one instrument: the release's flash image with
// the length, the checksum and the information block personalised with the instrument's
// key words, and the 2060-byte block messages cut from it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/base/bytes.h"
#include "core/firmware/firmware_layout.h"
#include "core/io/stream.h"

namespace zi516 {

// The six 16-bit key words of the instrument's status record.
using DeviceKeyWords = std::array<uint16_t, 6>;
using InfoBlock = std::array<uint8_t, kInfoBlockSize>;

// Why an image could not be built; the program ends its check silently on all but
// NothingToSend, which it reports.
enum class FirmwareBuildError {
  None,
  InfoBlockUnusable,   // entry 4 missing, not an LZHUF stream, or its HEX text rejected
  FlashImageUnusable,  // the same for entry 3
  NothingToSend,       // the flash text ends at or below kFirmwareStart
};

struct FirmwareImage {
  std::vector<uint8_t> bytes;  // kFlashSize bytes; offset 0 is flash address kFlashBase
  uint32_t end = 0;            // highest loaded offset + 1; above kFirmwareStart
  uint32_t checksum = 0;       // also stored at kFirmwareChecksumOffset

  // Blocks sent: from kFirmwareStart while below end, 2048 bytes apart.
  uint32_t BlockCount() const { return (end - kFirmwareStart + kFirmwareBlockData - 1) / kFirmwareBlockData; }
  // Bytes on the wire, block headers included.
  uint64_t SentBytes() const { return uint64_t{BlockCount()} * kFirmwareBlockPayload; }
};

struct FirmwareBuild {
  FirmwareBuildError error = FirmwareBuildError::None;
  FirmwareImage image;  // valid only when error is None
};

// Word i of the block (little-endian u16) XOR key[i mod 6], for i = 0 … 1023.
void PersonaliseInfoBlock(std::span<uint8_t, kInfoBlockSize> block, const DeviceKeyWords& key);

// Builds the image from the two HEX texts (read from position 0): `defaults` with
// `infoHex` loaded over it and personalised with `key`; a zero-filled kFlashSize image
// with `flashHex` loaded; end - kFirmwareStart at kFirmwareLengthOffset, the block at
// kInfoBlockOffset, and the checksum (summed with 0 in its word) at
// kFirmwareChecksumOffset.
FirmwareBuild BuildFirmwareImage(Stream& flashHex, Stream& infoHex,
                                 std::span<const uint8_t, kInfoBlockSize> defaults,
                                 const DeviceKeyWords& key);

// As BuildFirmwareImage, from the LZHUF-compressed package entries 3 (flash) and 4
// (information block). An empty entry is unusable.
FirmwareBuild BuildFirmwareImageFromPackage(Bytes flashEntry, Bytes infoEntry,
                                            std::span<const uint8_t, kInfoBlockSize> defaults,
                                            const DeviceKeyWords& key);

// Percent done at image `offset`: (offset - kFirmwareStart) × 100 / (end - kFirmwareStart),
// in unsigned 32-bit arithmetic, truncated. Needs end > kFirmwareStart and offset >=
// kFirmwareStart.
uint32_t FirmwarePercent(uint32_t offset, uint32_t end);

using FirmwareBlockPayload = std::array<uint8_t, kFirmwareBlockPayload>;

// The block message for image `offset` (kFirmwareStart ≤ offset < image.end, a multiple
// of 2048 past kFirmwareStart): flash address, percent, `nonce`, then the 512 image words
// from `offset`, each sent as ((w XOR nonce) + serialNumber) mod 2^32.
FirmwareBlockPayload EncodeFirmwareBlock(const FirmwareImage& image, uint32_t offset, uint32_t nonce,
                                         uint32_t serialNumber);

}  // namespace zi516
