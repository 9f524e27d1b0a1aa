/*
 * Builds the image sent to one instrument. LZHUF package entries are expanded to HEX text. The
 * info text is loaded over the default block, which is then XORed with the key words. The flash
 * text is loaded into a zeroed 512 KiB image, and then the length, the block and the checksum are
 * written into it. Blocks are encoded one at a time, with each word masked by the nonce and offset
 * by the serial number.
 */
#include "core/firmware/firmware_image.h"

#include <algorithm>
#include <memory>

#include "core/firmware/hex_loader.h"
#include "core/firmware/image_checksum.h"
#include "core/firmware/lzhuf.h"

namespace zi516 {

namespace {

// Where an LZHUF stream keeps its expanded size (after 10 bytes not interpreted).
constexpr size_t kLzhufSizeField = 10;

// Expands one compressed package entry into `text`; false when the entry is empty, would
// expand to more than kMaxFirmwareTextSize, or does not decode.
bool Expand(Bytes entry, MemoryStream& text) {
  if (entry.empty()) return false;
  // An oversized declared size is refused before any decoding. An entry too short to hold the
  // field still goes to the decoder.
  if (const auto size = read_u32le(entry, kLzhufSizeField); size && *size > kMaxFirmwareTextSize)
    return false;
  LzhufDecoder decoder;
  LzhufInit(decoder);
  decoder.Source = std::make_unique<MemoryStream>(std::vector<uint8_t>(entry.begin(), entry.end()));
  decoder.Sink = std::make_unique<MemoryStream>();
  const bool ok = LzhufDecode(decoder);
  // The text is moved out of the decoder's sink before LzhufRelease.
  if (ok) text = std::move(static_cast<MemoryStream&>(*decoder.Sink));
  LzhufRelease(decoder);
  return ok;
}

}  // namespace

void PersonaliseInfoBlock(std::span<uint8_t, kInfoBlockSize> block, const DeviceKeyWords& key) {
  for (size_t i = 0; i < kInfoBlockSize / 2; ++i) {
    // For example, i = 6 wraps back to key[0]. With key[0] = 0x1234, bytes 12 and 13 are XORed
    // with 0x34 and 0x12.
    block[2 * i] ^= static_cast<uint8_t>(key[i % key.size()]);
    block[2 * i + 1] ^= static_cast<uint8_t>(key[i % key.size()] >> 8);
  }
}

FirmwareBuild BuildFirmwareImage(Stream& flashHex, Stream& infoHex,
                                 std::span<const uint8_t, kInfoBlockSize> defaults,
                                 const DeviceKeyWords& key) {
  FirmwareBuild build;
  InfoBlock info;
  std::copy(defaults.begin(), defaults.end(), info.begin());
  // Bytes the info text does not cover keep their default values.
  if (LoadHexInfoBlock(info.data(), kInfoBlockSize, infoHex) == 0) {
    build.error = FirmwareBuildError::InfoBlockUnusable;
    return build;
  }
  PersonaliseInfoBlock(info, key);

  FirmwareImage& image = build.image;
  image.bytes.assign(kFlashSize, 0);
  image.end = LoadHexFlashImage(image.bytes.data(), kFlashSize, flashHex);
  if (image.end == 0) {
    build.error = FirmwareBuildError::FlashImageUnusable;
  } else if (image.end <= kFirmwareStart) {
    // The length field would be negative and the percent would divide by zero.
    build.error = FirmwareBuildError::NothingToSend;
  }
  if (build.error != FirmwareBuildError::None) {
    // Drops any partly loaded image, so an error build carries none.
    build.image = {};
    return build;
  }
  // For example, end 0x9001 gives a length of 0x1001.
  write_u32le(image.bytes, kFirmwareLengthOffset, image.end - kFirmwareStart);
  write_u32le(image.bytes, kFirmwareChecksumOffset, 0);
  // The block goes in before summing, so the checksum covers it.
  std::copy(info.begin(), info.end(), image.bytes.begin() + kInfoBlockOffset);
  image.checksum = ImageChecksum(image.bytes, image.end);
  write_u32le(image.bytes, kFirmwareChecksumOffset, image.checksum);
  return build;
}

FirmwareBuild BuildFirmwareImageFromPackage(Bytes flashEntry, Bytes infoEntry,
                                            std::span<const uint8_t, kInfoBlockSize> defaults,
                                            const DeviceKeyWords& key) {
  FirmwareBuild build;
  MemoryStream infoHex, flashHex;
  if (!Expand(infoEntry, infoHex)) {
    build.error = FirmwareBuildError::InfoBlockUnusable;
    return build;
  }
  if (!Expand(flashEntry, flashHex)) {
    build.error = FirmwareBuildError::FlashImageUnusable;
    return build;
  }
  infoHex.Seek(0);
  flashHex.Seek(0);
  return BuildFirmwareImage(flashHex, infoHex, defaults, key);
}

uint32_t FirmwarePercent(uint32_t offset, uint32_t end) {
  // For example, offset 0xA000 and end 0x10000 give 0x2000 × 100 / 0x8000 = 25.
  return (offset - kFirmwareStart) * 100u / (end - kFirmwareStart);
}

FirmwareBlockPayload EncodeFirmwareBlock(const FirmwareImage& image, uint32_t offset, uint32_t nonce,
                                         uint32_t serialNumber) {
  FirmwareBlockPayload out{};
  write_u32le(out, 0, kFlashBase + offset);
  write_u32le(out, 4, FirmwarePercent(offset, image.end));
  write_u32le(out, 8, nonce);
  // kFirmwareStart and kFlashSize are multiples of 2048, so a block starting below end stays
  // inside the image. Bytes past end are the zero fill.
  const Bytes data = Bytes(image.bytes).subspan(offset, kFirmwareBlockData);
  for (uint32_t i = 0; i < kFirmwareBlockData; i += 4)
    write_u32le(out, kFirmwareBlockHeader + i, (*read_u32le(data, i) ^ nonce) + serialNumber);
  return out;
}

}  // namespace zi516
