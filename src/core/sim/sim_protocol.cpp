/*
 * Converts between messages and USB report sequences for both directions of the simulated link,
 * and scrambles the status record and firmware blocks. HostReportParser keeps one partly received
 * program message across Feed calls: a header report starts it, later reports append to payload_
 * until length_ bytes are held, and Reset drops it. FrameHostMessage produces exactly the reports
 * Feed consumes. EncodeFirmwareBlock and ScrambleStatus are undone by DecodeFirmwareBlock and
 * UnscrambleStatus, so each pair can be checked against the other.
 */
#include "core/sim/sim_protocol.h"

#include <algorithm>

#include "core/base/bytes.h"

namespace zi516::sim {

std::optional<HostMessageData> HostReportParser::Feed(std::span<const uint8_t, kReportSize> report) {
  Bytes bytes(report.data(), report.size());
  if (!collecting_) {
    // Outside a message, a report counts only if the sync word follows the report ID at byte 0;
    // anything else is dropped and the state is left as it was.
    if (read_u32le(bytes, 1) != kHostSyncWord) return std::nullopt;
    const uint32_t length = *read_u32le(bytes, 5);
    // An oversized declared length is refused before collecting starts, so no later report is
    // taken as its payload.
    if (length > kMaxHostPayload) return std::nullopt;
    type_ = report[9];
    length_ = length;
    // The first report carries at most 55 payload bytes; a length of 200 takes 55 here, then 64,
    // 64 and 17 from three more reports.
    const size_t first = std::min<size_t>(length, kHostFirstPayload);
    payload_.assign(report.begin() + kHostHeaderSize, report.begin() + kHostHeaderSize + first);
    // A length of 55 or less completes in this one report and falls through to the result with
    // collecting_ still false.
    if (payload_.size() < length_) {
      collecting_ = true;
      return std::nullopt;
    }
  } else {
    // Only the bytes still owed are taken, so padding after the message's end in its last report
    // is ignored.
    const size_t take = std::min<size_t>(length_ - payload_.size(), kReportBodySize);
    // Continuation payload starts right after the report ID byte.
    payload_.insert(payload_.end(), report.begin() + 1, report.begin() + 1 + take);
    if (payload_.size() < length_) return std::nullopt;
    collecting_ = false;
  }
  HostMessageData done;
  done.type = type_;
  done.payload = std::move(payload_);
  // A moved-from vector is in an unspecified state; clearing it makes the next message start from
  // empty.
  payload_.clear();
  return done;
}

void HostReportParser::Reset() {
  collecting_ = false;
  payload_.clear();
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

std::vector<ReportBody> FrameInstrumentMessage(uint32_t type, std::span<const uint8_t> payload) {
  std::vector<ReportBody> reports;
  // One header report plus the data reports: 130 bytes need 1 + 3 = 4 reports, and 2 + 130 / 64
  // reserves the same 4.
  reports.reserve(2 + payload.size() / kReportBodySize);
  ReportBody header{};
  write_u32le(header, 0, kInstrumentSync1);
  write_u32le(header, 4, kInstrumentSync2);
  write_u32le(header, 8, static_cast<uint32_t>(payload.size()));
  write_u32le(header, 12, ByteSum(payload));
  write_u32le(header, 16, type);
  reports.push_back(header);
  size_t offset = 0;
  do {
    ReportBody body{};
    // For an empty payload take is 0, so nothing is copied and the single data report stays all
    // zero.
    const size_t take = std::min(payload.size() - offset, kReportBodySize);
    std::copy_n(payload.begin() + offset, take, body.begin());
    reports.push_back(body);
    offset += take;
  } while (offset < payload.size());
  return reports;
}

std::vector<std::array<uint8_t, kReportSize>> FrameHostMessage(uint8_t type,
                                                               std::span<const uint8_t> payload) {
  std::vector<std::array<uint8_t, kReportSize>> reports;
  std::array<uint8_t, kReportSize> first{};
  write_u32le(first, 1, kHostSyncWord);
  write_u32le(first, 5, static_cast<uint32_t>(payload.size()));
  first[9] = type;
  // offset counts payload bytes already placed; an empty payload leaves it at 0, and the first
  // report is the only one.
  size_t offset = std::min(payload.size(), kHostFirstPayload);
  std::copy_n(payload.begin(), offset, first.begin() + kHostHeaderSize);
  reports.push_back(first);
  while (offset < payload.size()) {
    std::array<uint8_t, kReportSize> next{};
    const size_t take = std::min(payload.size() - offset, kReportBodySize);
    std::copy_n(payload.begin() + offset, take, next.begin() + 1);
    reports.push_back(next);
    offset += take;
  }
  return reports;
}

std::array<uint8_t, kStatusSize> StatusRecord::ToBytes() const {
  std::array<uint8_t, kStatusSize> out{};
  write_u32le(out, 0, word0);
  write_u32le(out, 4, serialNumber);
  // The six 16-bit key words fill bytes 8 to 19, leaving byte 20 onward for the versions; the 12
  // date bytes end exactly at byte 48.
  for (size_t i = 0; i < deviceKey.size(); ++i) write_u16le(out, 8 + 2 * i, deviceKey[i]);
  write_u32le(out, 20, hardwareVersion);
  write_u32le(out, 24, biosVersion);
  write_u32le(out, 28, firmwareVersion);
  write_u32le(out, 32, firmwareChecksum);
  std::copy(firmwareDate.begin(), firmwareDate.end(), out.begin() + 36);
  return out;
}

std::optional<StatusRecord> StatusRecord::FromBytes(std::span<const uint8_t> bytes) {
  // The exact-size check keeps every fixed offset below, up to byte 47, inside the span.
  if (bytes.size() != kStatusSize) return std::nullopt;
  StatusRecord r;
  r.word0 = *read_u32le(bytes, 0);
  r.serialNumber = *read_u32le(bytes, 4);
  for (size_t i = 0; i < r.deviceKey.size(); ++i) r.deviceKey[i] = *read_u16le(bytes, 8 + 2 * i);
  r.hardwareVersion = *read_u32le(bytes, 20);
  r.biosVersion = *read_u32le(bytes, 24);
  r.firmwareVersion = *read_u32le(bytes, 28);
  r.firmwareChecksum = *read_u32le(bytes, 32);
  std::copy_n(bytes.begin() + 36, r.firmwareDate.size(), r.firmwareDate.begin());
  return r;
}

std::array<uint8_t, kStatusSize> ScrambleStatus(std::span<const uint8_t, kStatusSize> clear, uint32_t nonce,
                                                uint32_t addend) {
  std::array<uint8_t, kStatusSize> out{};
  // Twelve words are processed. XOR comes before the add, so the inverse must subtract first and
  // XOR last.
  for (size_t i = 0; i < kStatusSize; i += 4) write_u32le(out, i, (*read_u32le(clear, i) ^ nonce) + addend);
  return out;
}

std::array<uint8_t, kStatusSize> UnscrambleStatus(std::span<const uint8_t, kStatusSize> scrambled,
                                                  uint32_t nonce, uint32_t addend) {
  std::array<uint8_t, kStatusSize> out{};
  for (size_t i = 0; i < kStatusSize; i += 4)
    write_u32le(out, i, (*read_u32le(scrambled, i) - addend) ^ nonce);
  return out;
}

std::optional<FirmwareBlock> DecodeFirmwareBlock(std::span<const uint8_t> payload, uint32_t serialNumber) {
  if (payload.size() != kFirmwareBlockPayload) return std::nullopt;
  FirmwareBlock block;
  block.address = *read_u32le(payload, 0);
  block.percent = *read_u32le(payload, 4);
  block.nonce = *read_u32le(payload, 8);
  // Data words start after the 12 header bytes; serial and nonce are removed in the reverse order
  // of EncodeFirmwareBlock.
  for (size_t i = 0; i < kFirmwareBlockData; i += 4)
    write_u32le(block.data, i, (*read_u32le(payload, 12 + i) - serialNumber) ^ block.nonce);
  return block;
}

std::vector<uint8_t> EncodeFirmwareBlock(uint32_t address, uint32_t percent, uint32_t nonce,
                                         std::span<const uint8_t, kFirmwareBlockData> data,
                                         uint32_t serialNumber) {
  std::vector<uint8_t> out(kFirmwareBlockPayload);
  write_u32le(out, 0, address);
  write_u32le(out, 4, percent);
  write_u32le(out, 8, nonce);
  for (size_t i = 0; i < kFirmwareBlockData; i += 4)
    write_u32le(out, 12 + i, (*read_u32le(data, i) ^ nonce) + serialNumber);
  return out;
}

}  // namespace zi516::sim
