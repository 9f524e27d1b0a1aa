/*
 * Reads the 48-byte status record as twelve little-endian words, undoes its per-word scrambling
 * and formats the device-information text. UnscrambleStatus has to run before the accessors give
 * meaningful values, because every field, the date text included, lies inside the scrambled words.
 */
#include "core/device/device_status.h"

#include <cstdio>

#include "core/base/bytes.h"
#include "core/base/gbk.h"
#include "core/base/protocol_constants.h"

namespace zi516 {

uint32_t DeviceStatus::Word(size_t i) const { return read_u32le(bytes, i * 4).value_or(0); }

void DeviceStatus::SetWord(size_t i, uint32_t value) { write_u32le(bytes, i * 4, value); }

// The six 16-bit keys sit at bytes 8..19, inside words 2..4.
uint16_t DeviceStatus::DeviceKey(size_t i) const { return read_u16le(bytes, 8 + i * 2).value_or(0); }

std::string DeviceStatus::FirmwareDate() const {
  constexpr size_t kOffset = 36, kWidth = 12;
  std::string text;
  // The date occupies bytes 36..47 (words 9..11), so stopping at 11 bytes stays inside the array.
  for (size_t i = 0; i < kWidth - 1 && bytes[kOffset + i] != 0; ++i) text.push_back(static_cast<char>(bytes[kOffset + i]));
  return text;
}

void UnscrambleStatus(DeviceStatus& status, uint32_t nonce) {
  // The subtraction wraps modulo 2^32 and so inverts the addition exactly.
  for (size_t i = 0; i < kDeviceStatusSize / 4; ++i) status.SetWord(i, (status.Word(i) - kStatusAddend) ^ nonce);
}

std::string DeviceInfoText(const DeviceStatus& s) {
  const std::string date = GbkToUtf8Lossy(s.FirmwareDate());
  const uint32_t hw = s.HardwareVersion(), bios = s.BiosVersion(), fw = s.FirmwareVersion();
  char buf[512];
  // The versions are packed decimals: hardware 123 shows as "1.23" and firmware 10203 as
  // "1.02.03".
  std::snprintf(buf, sizeof buf,
                "        序 列 号: %010u\n\n        硬件版本: %u.%02u\n\n        Bios版本: %u.%02u\n\n"
                "        固件版本: %u.%02u.%02u\n\n        固件日期: %s\n",
                s.SerialNumber(), hw / 100, hw % 100, bios / 100, bios % 100, fw / 10000, (fw % 10000) / 100,
                fw % 100, date.c_str());
  return buf;
}

}  // namespace zi516
