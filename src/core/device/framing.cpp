/*
 * Splits outbound messages into 65-byte reports and reassembles inbound 64-byte bodies into
 * checksummed messages. A reader feeds bodies to AssembleReport, which raises Complete. The
 * consumer then reads Message or Copy and calls ClearComplete. Outbound, BuildOutboundReport fills
 * one report at a time, driven either by FrameOutboundMessage into a vector or by
 * SendDeviceMessage straight to the device.
 */
#include "core/device/framing.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/bytes.h"

namespace zi516 {

// Call this only while Complete is held, since the next message overwrites the buffer in place.
DeviceMessage MessageAssembler::Copy() const {
  DeviceMessage m;
  m.Type = Type;
  m.Length = Length;
  m.Checksum = Checksum;
  auto bytes = Message();
  m.Payload.assign(bytes.begin(), bytes.end());
  return m;
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

void AssembleReport(MessageAssembler& a, std::span<const uint8_t, kReportBodySize> body) {
  const Bytes b(body.data(), body.size());
  if (a.State == 0) {
    // While waiting, a body without both sync words is dropped. Bodies of a message whose header
    // was missed are skipped until the next header.
    if (read_u32le(b, 0) != kInboundSync0 || read_u32le(b, 4) != kInboundSync1) return;
    a.Length = *read_u32le(b, 8);
    a.Checksum = *read_u32le(b, 12);
    a.Type = *read_u32le(b, 16);
    a.Received = 0;
    a.State = 1;
    return;
  }

  // Collecting: every body is payload, even one that looks like a header. Received stays
  // below kMaxMessageLength here (it is reset on reaching it) and that limit is a multiple
  // of 64, so the copy always fits in the buffer.
  std::memcpy(a.Payload.data() + a.Received, body.data(), kReportBodySize);
  a.Received += kReportBodySize;
  // For example, a Length of 100 completes on the second body (Received 128), and the last 28
  // bytes are left out of the sum. A Length of 0 still takes one body before it completes.
  if (a.Received >= a.Length) {
    a.State = 0;
    // Length <= Received <= kMaxMessageLength, so the sum stays inside what was written.
    if (ByteSum({a.Payload.data(), a.Length}) == a.Checksum) a.Complete.store(1, std::memory_order_release);
  }
  // A Length above the limit never completes. Collecting stops here, and the next body must again
  // be a header.
  if (a.Received >= kMaxMessageLength) a.State = 0;
}

size_t OutboundReportCount(size_t length) {
  if (length <= kFirstReportPayload) return 1;
  // For example, 55 bytes need 1 report, 56 need 2, and 120 need 3 (55 + 64 + 1).
  return 1 + (length - kFirstReportPayload + kReportBodySize - 1) / kReportBodySize;
}

void BuildOutboundReport(size_t index, uint8_t type, std::span<const uint8_t> payload,
                         std::span<uint8_t, kReportSize> report) {
  // Zeroing first leaves report[0], the report ID, at 0 and pads a short last report.
  // SendDeviceMessage relies on this when it reuses one buffer.
  std::fill(report.begin(), report.end(), uint8_t{0});
  const MutableBytes r(report.data(), report.size());
  if (index == 0) {
    write_u32le(r, 1, kOutboundSync);
    write_u32le(r, 5, static_cast<uint32_t>(payload.size()));
    r[9] = type;
    const size_t n = std::min(payload.size(), kFirstReportPayload);
    if (n) std::memcpy(r.data() + 10, payload.data(), n);
    return;
  }
  const size_t offset = kFirstReportPayload + (index - 1) * kReportBodySize;
  // An index past the payload yields an all-zero report.
  if (offset >= payload.size()) return;
  const size_t n = std::min(payload.size() - offset, kReportBodySize);
  std::memcpy(r.data() + 1, payload.data() + offset, n);
}

std::vector<OutputReport> FrameOutboundMessage(uint8_t type, std::span<const uint8_t> payload) {
  std::vector<OutputReport> reports;
  if (payload.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return reports;
  reports.resize(OutboundReportCount(payload.size()));
  for (size_t i = 0; i < reports.size(); ++i) BuildOutboundReport(i, type, payload, reports[i]);
  return reports;
}

bool SendDeviceMessage(HidDevice* device, bool readerRunning, uint8_t type, const uint8_t* payload,
                       int32_t length) {
  if (!device || !readerRunning) return false;
  // A zero length with a null payload passes and still sends the single header report.
  if (length < 0 || (length > 0 && !payload)) return false;
  const std::span<const uint8_t> bytes(payload, static_cast<size_t>(length));
  OutputReport report;
  const size_t count = OutboundReportCount(bytes.size());
  for (size_t i = 0; i < count; ++i) {
    BuildOutboundReport(i, type, bytes, report);
    if (!device->WriteReport(report)) return false;
  }
  return true;
}

}  // namespace zi516
