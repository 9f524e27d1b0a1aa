/*
 * Exercises both directions of the report framing. Inbound, InboundFrame builds what the
 * instrument sends: a header body with two sync words, declared length, byte-sum checksum and
 * type, then 64-byte payload bodies. AssemblerTest feeds these one at a time to AssembleReport and
 * reads IsComplete, State, Copy and Message. Outbound, FrameOutboundMessage and
 * OutboundReportCount are checked against the report layout, and SendDeviceMessage is driven
 * through RecordingDevice, which keeps each written report and can fail from a chosen write on.
 */
#include "core/device/framing.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "core/base/bytes.h"

namespace zi516 {
namespace {

using Body = std::array<uint8_t, kReportBodySize>;

// The instrument's side of the inbound layout, written out from the report table: a
// header body of its own, then payload bodies of 64 bytes (the last one padded).
std::vector<Body> InboundFrame(uint32_t type, const std::vector<uint8_t>& payload, uint32_t checksum,
                               uint32_t declaredLength) {
  std::vector<Body> out;
  Body h{};
  // The inbound header carries two full 32-bit sync words, unlike the outbound header's single
  // 0x5555AAAA word checked further down.
  write_u32le(h, 0, 0xAAAAAAAAu);
  write_u32le(h, 4, 0x55555555u);
  write_u32le(h, 8, declaredLength);
  write_u32le(h, 12, checksum);
  write_u32le(h, 16, type);
  for (size_t i = 20; i < h.size(); ++i) h[i] = 0xEE;  // not read
  out.push_back(h);
  // One body for each started 64 bytes: 65 bytes give two, the second holding one payload byte and
  // 63 of padding.
  for (size_t off = 0; off < payload.size(); off += kReportBodySize) {
    Body b;
    b.fill(0xC3);  // padding beyond the payload must not enter the checksum
    std::copy(payload.begin() + off, payload.begin() + std::min(payload.size(), off + kReportBodySize), b.begin());
    out.push_back(b);
  }
  return out;
}
std::vector<Body> InboundFrame(uint32_t type, const std::vector<uint8_t>& payload) {
  // The checksum is the 32-bit sum of every payload byte, wrapping on overflow; 100 bytes of 0xFF
  // give 25500.
  uint32_t sum = 0;
  for (uint8_t b : payload) sum += b;
  return InboundFrame(type, payload, sum, static_cast<uint32_t>(payload.size()));
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  // Adding i >> 8 shifts each 256-byte stretch, so a dropped or repeated block is not hidden by 7
  // * i repeating every 256 bytes.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

class AssemblerTest : public ::testing::Test {
 protected:
  void Feed(const std::vector<Body>& bodies) {
    for (const auto& b : bodies) AssembleReport(*a, b);
  }
  void Feed(const Body& b) { AssembleReport(*a, b); }
  // Held by pointer so the overlong test can swap in a fresh assembler before setting its guard
  // bytes.
  std::unique_ptr<MessageAssembler> a = std::make_unique<MessageAssembler>();
};

struct LengthCase {
  size_t length;
  size_t dataReports;
};

TEST_F(AssemblerTest, CompletesMessagesOfEachLengthWithTheRightReportCount) {
  // Each length needs ceil(length / 64) data bodies after the header: 65 needs 2, 9648 needs 151
  // (150.75 rounded up), 10000 needs 157.
  const LengthCase cases[] = {{1, 1}, {48, 1}, {63, 1}, {64, 1}, {65, 2}, {9648, 151}, {10000, 157}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const auto payload = Pattern(c.length, static_cast<uint8_t>(c.length));
    const auto frame = InboundFrame(MessageType::kWaveform, payload);
    ASSERT_EQ(frame.size(), 1 + c.dataReports);
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
      Feed(frame[i]);
      ASSERT_FALSE(a->IsComplete()) << "completed early at report " << i;
    }
    Feed(frame.back());
    ASSERT_TRUE(a->IsComplete());
    // After completion State is back at 0, while the finished message stays readable through Copy
    // until ClearComplete.
    EXPECT_EQ(a->State, 0u);
    const DeviceMessage m = a->Copy();
    EXPECT_EQ(m.Type, MessageType::kWaveform);
    EXPECT_EQ(m.Length, c.length);
    EXPECT_EQ(m.Payload, payload);
    // The loop reuses one assembler, so each message is cleared before the next is fed.
    a->ClearComplete();
  }
}

TEST_F(AssemblerTest, ChecksumSumsBytesAsUnsigned) {
  const std::vector<uint8_t> payload(100, 0xFF);
  // A signed sum would give -100 = 0xFFFFFF9C.
  Feed(InboundFrame(MessageType::kLogLine, payload, 0xFFFFFF9Cu, 100));
  // The signed sum is refused; the unsigned 25500 (100 × 255) is accepted.
  EXPECT_FALSE(a->IsComplete());
  Feed(InboundFrame(MessageType::kLogLine, payload, 25500u, 100));
  EXPECT_TRUE(a->IsComplete());
  EXPECT_EQ(ByteSum(payload), 25500u);
}

TEST_F(AssemblerTest, OnlyTheDeclaredLengthEntersTheChecksum) {
  // 48 payload bytes in a 64-byte body whose tail is 0xC3 padding.
  const auto payload = Pattern(48);
  // The checksum covers only the 48 payload bytes, so completion shows the 16 bytes of 0xC3
  // padding were not summed.
  Feed(InboundFrame(MessageType::kStatusReply, payload));
  ASSERT_TRUE(a->IsComplete());
  EXPECT_EQ(a->Message().size(), 48u);
}

TEST_F(AssemblerTest, ChecksumMismatchIsDroppedAndTheNextMessageIsTaken) {
  const auto payload = Pattern(70);
  Feed(InboundFrame(MessageType::kCodeCaptured, payload, ByteSum(payload) + 1, 70));
  // A checksum one too high drops the message and returns the assembler to waiting for a header.
  EXPECT_FALSE(a->IsComplete());
  EXPECT_EQ(a->State, 0u);
  Feed(InboundFrame(MessageType::kCodeCaptured, payload));
  EXPECT_TRUE(a->IsComplete());
}

TEST_F(AssemblerTest, ZeroLengthCompletesOnlyWithTheNextReportWhoseContentIsIgnored) {
  auto frame = InboundFrame(MessageType::kLogLine, {}, 0, 0);
  ASSERT_EQ(frame.size(), 1u);
  Feed(frame[0]);
  EXPECT_FALSE(a->IsComplete());
  // The header alone moves State to 1; completion takes one more report, whose 0xFF bytes are not
  // summed.
  EXPECT_EQ(a->State, 1u);
  Body junk;
  junk.fill(0xFF);
  Feed(junk);
  EXPECT_TRUE(a->IsComplete());
  EXPECT_EQ(a->Length, 0u);
  a->ClearComplete();

  // The same with a non-zero checksum is dropped.
  Feed(InboundFrame(MessageType::kLogLine, {}, 1, 0)[0]);
  Feed(junk);
  EXPECT_FALSE(a->IsComplete());
}

TEST_F(AssemblerTest, NoiseWhileWaitingIsIgnoredAndHeaderLookalikeWhileCollectingIsPayload) {
  Body noise;
  noise.fill(0x55);
  Feed(noise);
  Body halfSync{};
  write_u32le(halfSync, 0, 0xAAAAAAAAu);  // first sync word only
  // A body of 0x55 bytes and one with only the first sync word are not headers, so nothing starts.
  Feed(halfSync);
  EXPECT_EQ(a->State, 0u);

  // A payload that itself looks like a header report.
  const auto lookalike = InboundFrame(MessageType::kLogLine, Pattern(10))[0];
  const std::vector<uint8_t> payload(lookalike.begin(), lookalike.end());
  // Once collecting, every body is payload whatever it holds: the header lookalike inside this
  // upload is stored, not taken as a new message.
  Feed(InboundFrame(MessageType::kTestFileUpload, payload));
  ASSERT_TRUE(a->IsComplete());
  EXPECT_EQ(a->Type, MessageType::kTestFileUpload);
  EXPECT_EQ(a->Copy().Payload, payload);
}

TEST_F(AssemblerTest, ResynchronisesAfterALostReport) {
  const auto first = InboundFrame(MessageType::kCodeCaptured, Pattern(150, 3));  // header + 3
  const auto second = InboundFrame(MessageType::kCodeCaptured, Pattern(100, 9));  // header + 2
  const auto third = InboundFrame(MessageType::kLogLine, Pattern(30, 5));
  // Lose the second data report of the first message: the second message's header is
  // then taken as its last payload report and the checksum fails.
  Feed(first[0]);
  Feed(first[1]);
  // first[2] is skipped, so first[3] fills the second of the three expected payload slots.
  Feed(first[3]);
  // second[0] fills the third slot and the checksum fails; the test then expects only that the
  // third message assembles.
  Feed(second);
  EXPECT_FALSE(a->IsComplete());
  Feed(third);
  ASSERT_TRUE(a->IsComplete());
  EXPECT_EQ(a->Type, MessageType::kLogLine);
  EXPECT_EQ(a->Copy().Payload, Pattern(30, 5));
}

TEST_F(AssemblerTest, LargestMessageCompletes) {
  const auto payload = Pattern(kMaxMessageLength, 11);
  const auto frame = InboundFrame(MessageType::kWaveform, payload);
  // kMaxMessageLength bytes take 3125 data bodies, the most the assembler accepts.
  ASSERT_EQ(frame.size(), 1u + 3125u);
  Feed(frame);
  ASSERT_TRUE(a->IsComplete());
  EXPECT_EQ(a->Copy().Payload, payload);
}

TEST_F(AssemblerTest, OverlongMessageIsDroppedAfter3125DataReportsWithoutOverrun) {
  for (uint32_t declared : {kMaxMessageLength + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(declared);
    a = std::make_unique<MessageAssembler>();
    // These bytes lie past the writable part; a changed value would show the assembler wrote
    // beyond its limit.
    a->Payload[kMaxMessageLength] = 0x11;  // guard bytes beyond the writable part
    a->Payload[kMaxMessageLength + 2] = 0x22;
    auto payload = Pattern(kMaxMessageLength + 64, 2);
    // The real byte sum is used, so the length alone must cause the drop; kMaxMessageLength + 64
    // bytes need 3126 data bodies.
    const auto frame = InboundFrame(MessageType::kWaveform, payload, ByteSum(payload), declared);
    ASSERT_EQ(frame.size(), 1u + 3126u);
    for (size_t i = 0; i < 3126; ++i) Feed(frame[i]);  // header + 3125 data reports
    // After 3125 data bodies the assembler gives up and returns to State 0 with no complete
    // message.
    EXPECT_EQ(a->State, 0u);
    EXPECT_FALSE(a->IsComplete());
    EXPECT_EQ(a->Payload[kMaxMessageLength], 0x11);
    EXPECT_EQ(a->Payload[kMaxMessageLength + 2], 0x22);
    // The leftover report is examined as a possible header and ignored; a following
    // message is assembled.
    Feed(frame[3126]);
    EXPECT_EQ(a->State, 0u);
    Feed(InboundFrame(MessageType::kLogLine, Pattern(5)));
    EXPECT_TRUE(a->IsComplete());
  }
}

// --- outbound --------------------------------------------------------------------------

TEST(OutboundFraming, ReportCounts) {
  // The first report takes 55 payload bytes (65 minus the ID, four sync, four length and one type
  // byte) and each later one 64: 56 bytes need 2, 120 need 3 (55 + 64 = 119), 2060 need 33 (1 +
  // ceil(2005 / 64)).
  const std::pair<size_t, size_t> cases[] = {{0, 1},    {1, 1},     {4, 1},    {55, 1},   {56, 2},
                                              {119, 2}, {120, 3},   {2060, 33}, {9648, 151}};
  for (auto [length, reports] : cases) {
    EXPECT_EQ(OutboundReportCount(length), reports) << length;
    EXPECT_EQ(FrameOutboundMessage(6, std::vector<uint8_t>(length, 1)).size(), reports) << length;
  }
}

TEST(OutboundFraming, StatusRequestFirstReport) {
  const std::vector<uint8_t> nonce = {0x78, 0x56, 0x34, 0x12};
  const auto reports = FrameOutboundMessage(MessageType::kStatusRequest, nonce);
  ASSERT_EQ(reports.size(), 1u);
  const std::vector<uint8_t> head(reports[0].begin(), reports[0].begin() + 14);
  // Report ID 0, sync bytes AA AA 55 55, length 4 as little-endian 32 bits, the type byte, then
  // the nonce bytes unchanged.
  EXPECT_EQ(head, (std::vector<uint8_t>{0x00, 0xAA, 0xAA, 0x55, 0x55, 0x04, 0x00, 0x00, 0x00, 0x04, 0x78, 0x56,
                                         0x34, 0x12}));
}

// Reads the reports back by the layout: header, first 55 bytes, then 64 per report;
// padding must be zero.
TEST(OutboundFraming, PayloadAndPaddingByTheLayout) {
  for (size_t length : {0u, 1u, 55u, 56u, 119u, 120u, 2060u, 9648u}) {
    SCOPED_TRACE(length);
    const auto payload = Pattern(length, 0x80);  // bytes >= 0x80 included
    const auto reports = FrameOutboundMessage(MessageType::kTestFileDownload, payload);
    std::vector<uint8_t> got;
    for (size_t r = 0; r < reports.size(); ++r) {
      const auto& rep = reports[r];
      EXPECT_EQ(rep[0], 0) << "report ID";
      size_t start = 1;
      if (r == 0) {
        EXPECT_EQ(read_u32le(rep, 1), 0x5555AAAAu);
        EXPECT_EQ(read_u32le(rep, 5), length);
        EXPECT_EQ(rep[9], MessageType::kTestFileDownload);
        start = 10;
      }
      // Payload in this report is what remains of the length, capped by the room after the header
      // or ID; every byte after it must be zero.
      const size_t take = std::min(length - got.size(), kReportSize - start);
      got.insert(got.end(), rep.begin() + start, rep.begin() + start + take);
      for (size_t i = start + take; i < kReportSize; ++i) ASSERT_EQ(rep[i], 0) << "padding " << r << ":" << i;
    }
    EXPECT_EQ(got, payload);
  }
}

// A HidDevice that keeps a copy of each written report and answers every read with a timeout.
class RecordingDevice : public HidDevice {
 public:
  bool WriteReport(std::span<const uint8_t, kReportSize> report) override {
    ++attempts;
    // attempts rises before the check, so a failed write still counts; every write from index
    // failAt on fails.
    if (failAt >= 0 && attempts - 1 >= failAt) return false;
    written.emplace_back();
    std::copy(report.begin(), report.end(), written.back().begin());
    return true;
  }
  ReadResult ReadReport(std::span<uint8_t, kReportBodySize>, int) override { return ReadResult::Timeout; }
  const HidDeviceInfo& Info() const override { return info; }

  HidDeviceInfo info;
  std::vector<OutputReport> written;
  int attempts = 0;
  int failAt = -1;  // index of the first write that fails; -1 never
};

TEST(SendDeviceMessage, WritesEveryReportInOrder) {
  RecordingDevice dev;
  const auto payload = Pattern(2060);
  ASSERT_TRUE(SendDeviceMessage(&dev, true, MessageType::kFirmwareBlock, payload.data(), 2060));
  EXPECT_EQ(dev.written, FrameOutboundMessage(MessageType::kFirmwareBlock, payload));
}

TEST(SendDeviceMessage, RefusesWithoutWriting) {
  const uint8_t one = 0;
  struct Case {
    const char* what;
    bool withDevice;
    bool reader;
    const uint8_t* payload;
    int32_t length;
  } cases[] = {
      {"no device", false, true, &one, 1},
      {"no reader", true, false, &one, 1},
      {"negative length", true, true, &one, -1},
      {"null payload", true, true, nullptr, 4},
  };
  for (const auto& c : cases) {
    RecordingDevice dev;
    // Each case breaks one precondition, and none may reach WriteReport.
    EXPECT_FALSE(SendDeviceMessage(c.withDevice ? &dev : nullptr, c.reader, 7, c.payload, c.length)) << c.what;
    EXPECT_EQ(dev.attempts, 0) << c.what;
  }
  RecordingDevice dev;
  EXPECT_TRUE(SendDeviceMessage(&dev, true, 7, nullptr, 0)) << "an empty message is one header report";
  EXPECT_EQ(dev.attempts, 1);
}

TEST(SendDeviceMessage, AFailedWriteMakesTheSendFalseAndStopsIt) {
  for (int failAt : {0, 1, 150}) {
    RecordingDevice dev;
    dev.failAt = failAt;
    const auto payload = Pattern(9648);
    EXPECT_FALSE(SendDeviceMessage(&dev, true, MessageType::kTestFileDownload, payload.data(), 9648)) << failAt;
    // attempts equal to failAt + 1 shows the send stops at the first failed report, well short of
    // the 151 that 9648 bytes need.
    EXPECT_EQ(dev.attempts, failAt + 1) << failAt;
  }
}

}  // namespace
}  // namespace zi516
