#pragma once
// The instrument's side of the USB link: reading the program's output reports and framing
// the instrument's own messages, the scrambling of the status record and of firmware
// blocks. Pure functions and one small parser, written from the report layouts alone.
//
// On purpose this file shares no framing code or constant with the program's side
// (core/device/framing.*): it keeps its own sync words, sizes, encoder and parser, so a
// framing fault in the program cannot cancel out against the same fault here and pass the
// tests. Only the firmware-shared constants (core/base/protocol_constants.h) are common.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/device/hid/hid_device.h"
#include "core/firmware/firmware_layout.h"

namespace zi516::sim {

using ReportBody = std::array<uint8_t, kReportBodySize>;

// Message types the instrument receives.
enum class HostMessage : uint8_t {
  FirmwareBlock = 1,
  FirmwareEnd = 2,
  FirmwareStart = 3,
  StatusRequest = 4,
  UploadRequest = 5,
  TestFileDownload = 6,
  ReadStatus = 7,
  WaveformSwitch = 8,
};

// Message types the instrument sends.
enum class InstrumentMessage : uint32_t {
  LogLine = 1,
  StatusReply = 2,
  TestFileUpload = 3,
  CapturedCode = 4,
  Waveform = 5,
};

inline constexpr uint32_t kHostSyncWord = 0x5555AAAAu;  // bytes AA AA 55 55 after the report ID
inline constexpr uint32_t kInstrumentSync1 = 0xAAAAAAAAu;
inline constexpr uint32_t kInstrumentSync2 = 0x55555555u;
inline constexpr size_t kHostHeaderSize = 10;                               // report ID, sync, length, type
inline constexpr size_t kHostFirstPayload = kReportSize - kHostHeaderSize;  // 55
inline constexpr size_t kStatusSize = 48;
inline constexpr size_t kTestFileImageSize = 9648;
inline constexpr size_t kWaveformSamples = 5000;
// The largest message the instrument takes: the biggest it is ever sent is a test file.
// A header declaring more is not a message the instrument understands and is ignored.
inline constexpr uint32_t kMaxHostPayload = 16384;

// The flash layout (kFlashBase, kFirmwareStart, kFirmwareBlockData ...) is the program's
// own: core/firmware/firmware_layout.h.

// One complete message from the program.
struct HostMessageData {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

// Rebuilds the program's messages from its 65-byte output reports: a first report with
// report ID, sync word 0x5555AAAA, 32-bit length, 8-bit type and up to 55 payload bytes,
// then reports of 64 payload bytes. There is no checksum in this direction, so a report
// that arrives while a message is being collected is payload, whatever it holds.
class HostReportParser {
 public:
  // Feeds one report. Returns the message that this report completes, or nullopt (message
  // still incomplete, or the report was neither a header nor expected payload).
  std::optional<HostMessageData> Feed(std::span<const uint8_t, kReportSize> report);

  // Drops a partly collected message (used after a stall on the link).
  void Reset();
  bool Collecting() const { return collecting_; }

 private:
  bool collecting_ = false;
  uint8_t type_ = 0;
  uint32_t length_ = 0;
  std::vector<uint8_t> payload_;
};

// Frames one instrument message as 64-byte report bodies: a 20-byte header in a report of
// its own (0xAAAAAAAA, 0x55555555, length, byte-sum checksum, type; the rest zero), then
// the payload in reports of 64 bytes, the last one zero-padded. A payload of n bytes gives
// 1 + ceil(n / 64) reports, and at least 2 (an empty payload still sends one data report).
std::vector<ReportBody> FrameInstrumentMessage(uint32_t type, std::span<const uint8_t> payload);

// Sum of the bytes as unsigned values, modulo 2^32.
uint32_t ByteSum(std::span<const uint8_t> bytes);

// Builds one 65-byte program output report sequence for a message (report ID 0, padding
// zero). The instrument never sends these; tests and tools that stand in for the program do.
std::vector<std::array<uint8_t, kReportSize>> FrameHostMessage(uint8_t type,
                                                               std::span<const uint8_t> payload);

// The status record in the clear, as the instrument keeps it.
struct StatusRecord {
  uint32_t word0 = 0;
  uint32_t serialNumber = 0;
  std::array<uint16_t, 6> deviceKey{};
  uint32_t hardwareVersion = 0;  // version x 100
  uint32_t biosVersion = 0;      // version x 100
  uint32_t firmwareVersion = 0;  // three two-digit groups
  uint32_t firmwareChecksum = 0;
  std::array<uint8_t, 12> firmwareDate{};  // 8-bit text, zero-terminated inside the field

  std::array<uint8_t, kStatusSize> ToBytes() const;
  // Nullopt when `bytes` is not exactly 48 bytes.
  static std::optional<StatusRecord> FromBytes(std::span<const uint8_t> bytes);
};

// The instrument's scrambling of the 48-byte record for a request with `nonce`: every
// little-endian word w becomes ((w XOR nonce) + addend) mod 2^32.
std::array<uint8_t, kStatusSize> ScrambleStatus(std::span<const uint8_t, kStatusSize> clear, uint32_t nonce,
                                                uint32_t addend);
// The inverse: w = ((s - addend) mod 2^32) XOR nonce.
std::array<uint8_t, kStatusSize> UnscrambleStatus(std::span<const uint8_t, kStatusSize> scrambled,
                                                  uint32_t nonce, uint32_t addend);

// A firmware block as the instrument reads it.
struct FirmwareBlock {
  uint32_t address = 0;
  uint32_t percent = 0;
  uint32_t nonce = 0;
  std::array<uint8_t, kFirmwareBlockData> data{};  // unscrambled
};

// Reads a 2060-byte block payload and unscrambles its 512 data words with the block's
// nonce and the serial number: w = ((s - serial) mod 2^32) XOR nonce. Nullopt when the
// payload is not 2060 bytes.
std::optional<FirmwareBlock> DecodeFirmwareBlock(std::span<const uint8_t> payload, uint32_t serialNumber);

// The program's side of the same block (for tests and tools): address, percent, nonce and
// the 2048 data bytes scrambled as s = ((w XOR nonce) + serial) mod 2^32.
std::vector<uint8_t> EncodeFirmwareBlock(uint32_t address, uint32_t percent, uint32_t nonce,
                                         std::span<const uint8_t, kFirmwareBlockData> data,
                                         uint32_t serialNumber);

}  // namespace zi516::sim
