#pragma once
// Messages exchanged with the instrument and their framing in HID reports. The two
// directions are framed differently: outbound messages start with a 10-byte header and
// carry payload in the same report; inbound messages begin with a 20-byte header report of
// their own and end with a byte-sum checksum check.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "core/base/protocol_constants.h"
#include "core/device/hid/hid_device.h"

namespace zi516 {

// The program's framing constants, all in this one place. Outbound (program to
// instrument): one sync word, then length and type, payload following at once. Inbound:
// two sync words in a header report of its own, then length, byte-sum checksum and type.
// (The simulated instrument frames with constants of its own on purpose: see sim_protocol.h.)
inline constexpr uint32_t kOutboundSync = 0x5555AAAAu;
inline constexpr uint32_t kInboundSync0 = 0xAAAAAAAAu;
inline constexpr uint32_t kInboundSync1 = 0x55555555u;
// Largest inbound payload the program accepts; a multiple of 64.
inline constexpr uint32_t kMaxMessageLength = 200000;

// The numbering of message types; each direction has its own.
struct MessageType {
  // Program to instrument (8-bit on the wire).
  enum Outbound : uint8_t {
    kFirmwareBlock = 1,     // 2060 bytes
    kFirmwareEnd = 2,       // 1 byte, 0
    kFirmwareStart = 3,     // 1 byte, 0
    kStatusRequest = 4,     // 4 bytes: the nonce
    kUploadRequest = 5,     // 4 bytes, not significant
    kTestFileDownload = 6,  // 9648 bytes
    kReadStatus = 7,        // 1 byte, not significant
    kWaveformSwitch = 8,    // 1 byte: 1 on, 0 off
  };
  // Instrument to program (32-bit on the wire).
  enum Inbound : uint32_t {
    kLogLine = 1,         // zero-terminated text
    kStatusReply = 2,     // 48 bytes, scrambled
    kTestFileUpload = 3,  // 9648 bytes
    kCodeCaptured = 4,    // one code record
    kWaveform = 5,        // 5000 u16 samples
  };
};

// A message as the rest of the system keeps it (a copy, detached from any assembler).
struct DeviceMessage {
  uint32_t Type = 0;
  uint32_t Length = 0;
  std::vector<uint8_t> Payload;  // Length bytes
  uint32_t Checksum = 0;         // inbound messages only
};

// Payload bytes carried by the first outbound report, after its 10-byte header.
inline constexpr size_t kFirstReportPayload = 55;
static_assert(kMaxMessageLength % kReportBodySize == 0, "the assembler's last copy must end at the limit");
// Size of an assembler's payload buffer; only the first kMaxMessageLength bytes are written.
inline constexpr size_t kAssemblerBufferSize = kMaxMessageLength + 3;

// Turns inbound report bodies into one checked message. The reader thread fills the reply
// assembler and the UI thread takes it: `Complete` is the hand-over, published with
// release ordering after every other field is in place and read with acquire ordering.
// Each side blocks on the other through `HandOver` instead of polling the flag.
struct MessageAssembler {
  uint32_t State = 0;     // 0 waiting for a header report, 1 collecting payload
  uint32_t Length = 0;    // payload length from the header
  uint32_t Type = 0;      // message type from the header
  uint32_t Received = 0;  // payload bytes stored so far, a multiple of 64
  uint32_t Checksum = 0;  // checksum from the header
  std::atomic<uint8_t> Complete{0};
  // Not cleared between messages: a consumer that keeps a payload copies it.
  std::array<uint8_t, kAssemblerBufferSize> Payload{};

  // True when a checked message is waiting to be taken (acquire: its fields are visible).
  bool IsComplete() const { return Complete.load(std::memory_order_acquire) != 0; }
  // Hands the buffer back to the producer (release: the consumer's reads are finished)
  // and wakes a producer waiting for that.
  void ClearComplete() {
    Complete.store(0, std::memory_order_release);
    Signal();
  }
  // The completed message's payload; valid while `Complete` is held.
  std::span<const uint8_t> Message() const {
    return {Payload.data(), Length <= kMaxMessageLength ? Length : kMaxMessageLength};
  }
  // A copy of the completed message.
  DeviceMessage Copy() const;

  // The two threads' signal. Whoever changes what the other side waits for (Complete, or
  // the reader's mode and state) does so first and then calls Signal; a waiter tests its
  // condition under HandOverMutex, so no change is missed between its test and its wait.
  std::mutex HandOverMutex;
  std::condition_variable HandOver;
  void Signal() {
    { std::lock_guard lock(HandOverMutex); }
    HandOver.notify_all();
  }
};

// Feeds one 64-byte inbound report body into `assembler`. A completed message with a
// matching checksum shows as Complete = 1; a mismatch, an over-long message or a body
// that is no header while waiting is dropped silently.
void AssembleReport(MessageAssembler& assembler, std::span<const uint8_t, kReportBodySize> body);

// Sum of the bytes, each taken as 0..255, modulo 2^32.
uint32_t ByteSum(std::span<const uint8_t> bytes);

// Number of 65-byte reports an outbound message of `length` payload bytes needs:
// 1 + ceil(max(0, length - 55) / 64).
size_t OutboundReportCount(size_t length);

// Builds report `index` (0-based, < OutboundReportCount) of an outbound message into
// `report`: report ID 0, header and the first 55 payload bytes in report 0, the next 64
// payload bytes in each further report. Padding bytes are zero.
void BuildOutboundReport(size_t index, uint8_t type, std::span<const uint8_t> payload,
                         std::span<uint8_t, kReportSize> report);

using OutputReport = std::array<uint8_t, kReportSize>;
// All output reports of one message, in order. Empty when the payload is longer than a
// 32-bit signed length can state.
std::vector<OutputReport> FrameOutboundMessage(uint8_t type, std::span<const uint8_t> payload);

// Frames one message and writes its reports to `device`, one blocking write each. Returns
// true when every report was written; false, before anything is written, when `device` is
// null, `readerRunning` is false (no reader thread exists), `length` is negative or
// `payload` is null with a positive length; false as soon as a write fails (the rest of
// the message is not sent).
bool SendDeviceMessage(HidDevice* device, bool readerRunning, uint8_t type, const uint8_t* payload,
                       int32_t length);

}  // namespace zi516
