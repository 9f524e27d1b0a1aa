#pragma once
// The instrument's 48-byte status record: who the instrument is and which firmware it holds.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zi516 {

inline constexpr size_t kDeviceStatusSize = 48;

struct DeviceStatus {
  std::array<uint8_t, kDeviceStatusSize> bytes{};

  uint32_t Word(size_t i) const;                 // word i (0..11), little-endian
  void SetWord(size_t i, uint32_t value);
  uint32_t SerialNumber() const { return Word(1); }
  uint16_t DeviceKey(size_t i) const;            // i in 0..5
  uint32_t HardwareVersion() const { return Word(5); }
  uint32_t BiosVersion() const { return Word(6); }
  uint32_t FirmwareVersion() const { return Word(7); }
  uint32_t FirmwareChecksum() const { return Word(8); }
  // The date text's bytes (8-bit, as the instrument sent them) up to the first zero. A
  // field without a zero is cut to 11 bytes, like every fixed-width text field we read.
  std::string FirmwareDate() const;

  // SerialNumber 0 is the one mark of "no status held".
  bool Empty() const { return SerialNumber() == 0; }
  void Clear() { bytes.fill(0); }
};

// Undoes the instrument's scrambling (w XOR nonce, then + kStatusAddend), word 0 first: w ← (w − kStatusAddend) XOR nonce.
void UnscrambleStatus(DeviceStatus& status, uint32_t nonce);

// The text of the device-information box (UTF-8): serial, hardware, BIOS and firmware
// versions, firmware date (decoded from GBK; undecodable bytes show as '?').
std::string DeviceInfoText(const DeviceStatus& status);

}  // namespace zi516
