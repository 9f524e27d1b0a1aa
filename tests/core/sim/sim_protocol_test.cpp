// The instrument's side of the link checked byte by byte against the report layouts,
// with reports built by hand rather than by the code under test.
#include "core/sim/sim_protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "core/base/protocol_constants.h"
#include "core/firmware/image_checksum.h"

namespace zi516::sim {
namespace {

using Report = std::array<uint8_t, kReportSize>;

// Byte i is seed + 7i + i/256, cut to 8 bits. Since 7i repeats every 256 bytes, the i >> 8 term
// shifts each later run of 256 so long payloads do not repeat. For example, with seed 0, byte 0 is
// 0x00 and byte 256 is 1792 + 1 = 0x701, which gives 0x01.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// The program's output reports for a message, built directly from the layout.
std::vector<Report> HandBuiltHostReports(uint8_t type, const std::vector<uint8_t>& payload) {
  // For n payload bytes this gives one report when n <= 55, otherwise 1 + ceil((n - 55) / 64). For
  // example, 120 gives 1 + ceil(65 / 64) = 3, and 9648 gives 1 + ceil(9593 / 64) = 151.
  std::vector<Report> out;
  Report first{};
  // Byte 0 of the header report stays zero, and the four sync bytes fill bytes 1 to 4.
  first[1] = 0xAA, first[2] = 0xAA, first[3] = 0x55, first[4] = 0x55;
  const uint32_t n = static_cast<uint32_t>(payload.size());
  // The length is little-endian in bytes 5 to 8. For example, n = 300 gives 0x2C, 0x01, 0x00,
  // 0x00.
  first[5] = n & 0xFF, first[6] = (n >> 8) & 0xFF, first[7] = (n >> 16) & 0xFF, first[8] = n >> 24;
  first[9] = type;
  // The header report carries at most the first 55 payload bytes, in bytes 10 to 64.
  for (size_t i = 0; i < 55 && i < payload.size(); ++i) first[10 + i] = payload[i];
  out.push_back(first);
  // Each further report carries the next 64 payload bytes in bytes 1 to 64, starting at payload
  // offset 55.
  for (size_t at = 55; at < payload.size(); at += 64) {
    Report r{};
    r.fill(0xEE);  // padding is undefined; the parser must not take it as payload
    // Byte 0 is cleared after the fill, so only the bytes after the last payload byte keep 0xEE.
    r[0] = 0;
    for (size_t i = 0; i < 64 && at + i < payload.size(); ++i) r[1 + i] = payload[at + i];
    out.push_back(r);
  }
  return out;
}

// The cases sit on the edges: 55 bytes just fit the header report and 56 need a second one, while
// 119 = 55 + 64 fill two reports exactly and 120 need a third.
TEST(HostReportParser, RebuildsMessagesOfEveryShape) {
  struct Case {
    size_t length;
    size_t reports;
  };
  const Case cases[] = {{0, 1},   {1, 1},   {4, 1},     {55, 1},    {56, 2},
                        {119, 2}, {120, 3}, {2060, 33}, {9648, 151}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const auto payload = Pattern(c.length, static_cast<uint8_t>(c.length));
    const auto reports = HandBuiltHostReports(6, payload);
    ASSERT_EQ(reports.size(), c.reports);
    HostReportParser parser;
    // A report that does not finish a message must yield nothing; only the last one hands back the
    // whole message.
    for (size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(parser.Feed(reports[i])) << "report " << i;
    auto message = parser.Feed(reports.back());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, 6);
    EXPECT_EQ(message->payload, payload);
    // Once a message is complete the parser must be idle again, ready for the next header.
    EXPECT_FALSE(parser.Collecting());
  }
}

TEST(HostReportParser, StatusRequestFromItsLiteralBytes) {
  // Length 4 little-endian in bytes 5 to 8, type 4 in byte 9, then the payload 0x12345678 stored
  // low byte first.
  const Report report = {0x00, 0xAA, 0xAA, 0x55, 0x55, 0x04, 0x00, 0x00, 0x00, 0x04, 0x78, 0x56, 0x34, 0x12};
  HostReportParser parser;
  auto message = parser.Feed(report);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->type, 4);
  EXPECT_EQ(message->payload, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

TEST(HostReportParser, SkipsNoiseButTakesAnythingWhileCollecting) {
  HostReportParser parser;
  Report noise{};
  noise.fill(0x55);
  // With every byte 0x55, bytes 1 to 4 lack the AA AA 55 55 sync, so the report is dropped without
  // starting a message.
  EXPECT_FALSE(parser.Feed(noise));
  EXPECT_FALSE(parser.Collecting());

  // A header that declares more than the instrument can hold is not a message.
  auto huge = HandBuiltHostReports(6, Pattern(60));
  // Byte 7 is the third length byte, so setting it to 0x10 turns the declared length 60 (0x3C)
  // into 0x10003C.
  huge[0][7] = 0x10;  // length 0x10003C
  EXPECT_FALSE(parser.Feed(huge[0]));
  EXPECT_FALSE(parser.Collecting());

  // While collecting, even a report that looks like a header is payload.
  const auto payload = Pattern(100);
  auto reports = HandBuiltHostReports(1, payload);
  const auto header = HandBuiltHostReports(4, Pattern(4))[0];
  // The 100-byte payload puts 55 bytes in this header report and leaves 45 for exactly one more
  // report.
  EXPECT_FALSE(parser.Feed(reports[0]));
  // This report is a complete header of a type-4 message, yet the parser takes it as the missing
  // 45 bytes of the type-1 message.
  auto message = parser.Feed(header);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->type, 1);
  EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 55, message->payload.begin()));
  // Those 45 bytes are header bytes 1 to 45: sync, length, type, the four-byte payload and zero
  // filling.
  EXPECT_TRUE(std::equal(header.begin() + 1, header.begin() + 46, message->payload.begin() + 55));
}

TEST(HostReportParser, FrameHostMessageMatchesTheLayout) {
  for (size_t n : {0u, 55u, 56u, 9648u}) {
    const auto payload = Pattern(n, 3);
    const auto built = FrameHostMessage(6, payload);
    auto hand = HandBuiltHostReports(6, payload);
    ASSERT_EQ(built.size(), hand.size());
    EXPECT_EQ(built[0], hand[0]);
    for (size_t i = 1; i < built.size(); ++i) {
      // This is the count of payload bytes in continuation report i: what is left after the first
      // 55 bytes and the earlier 64-byte reports, capped at 64. Only byte 0 and those bytes are
      // compared, because the hand-built padding is 0xEE. For example, n = 56 and i = 1 give
      // min(64, 1) = 1, so 2 bytes are compared.
      const size_t used = std::min<size_t>(64, n - 55 - 64 * (i - 1));
      EXPECT_TRUE(std::equal(built[i].begin(), built[i].begin() + 1 + used, hand[i].begin())) << i;
    }
  }
}

uint32_t U32(const ReportBody& b, size_t at) {
  // Little-endian read; the top byte is widened to uint32_t before the 24-bit shift so the shift
  // is not done in int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The counts fit one header report plus ceil(n / 64) payload reports, with one payload report even
// for n = 0. For example, 65 gives 1 + 2 = 3 and 10000 gives 1 + 157 = 158.
TEST(FrameInstrumentMessage, HeaderReportThenPayloadReports) {
  struct Case {
    size_t length;
    size_t reports;
  };
  const Case cases[] = {{0, 2}, {1, 2}, {48, 2}, {64, 2}, {65, 3}, {9648, 152}, {10000, 158}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> payload(c.length);
    for (size_t i = 0; i < c.length; ++i)
      payload[i] = static_cast<uint8_t>(0x80 + i);  // high bytes sum unsigned
    uint32_t sum = 0;
    for (uint8_t b : payload) sum += b;

    const auto reports = FrameInstrumentMessage(5, payload);
    ASSERT_EQ(reports.size(), c.reports);
    const ReportBody& h = reports[0];
    const std::array<uint8_t, 8> sync = {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55};
    EXPECT_TRUE(std::equal(sync.begin(), sync.end(), h.begin()));
    EXPECT_EQ(U32(h, 8), c.length);
    // The header's value at offset 12 must equal the plain 32-bit sum of the payload bytes.
    EXPECT_EQ(U32(h, 12), sum);
    EXPECT_EQ(U32(h, 16), 5u);
    std::vector<uint8_t> joined;
    for (size_t i = 1; i < reports.size(); ++i)
      joined.insert(joined.end(), reports[i].begin(), reports[i].end());
    ASSERT_GE(joined.size(), c.length);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), joined.begin()));
    // Whatever the last payload report holds past the payload must be zero.
    EXPECT_TRUE(std::all_of(joined.begin() + c.length, joined.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(ByteSum, WrapsModulo2To32) {
  std::vector<uint8_t> ones(1000, 0xFF);
  // 1000 * 255 = 255000.
  EXPECT_EQ(ByteSum(ones), 255000u);
  EXPECT_EQ(ByteSum({}), 0u);
}

// Each little-endian 32-bit word of the record is XORed with the nonce, then kStatusAddend is
// added modulo 2^32.
TEST(StatusScrambling, WordsAreXoredWithTheNonceThenAdded) {
  StatusRecord r;
  r.word0 = 1;
  r.serialNumber = 12345;
  r.deviceKey = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
  r.hardwareVersion = 105;
  r.biosVersion = 102;
  r.firmwareVersion = 20107;
  r.firmwareChecksum = 0xDEADBEEF;
  const char date[] = "2019-06-24";
  std::copy(std::begin(date), std::end(date), r.firmwareDate.begin());
  const auto clear = r.ToBytes();
  // The layout: serial at 4, key words from 8, versions 20/24/28, checksum 32, date 36.
  EXPECT_EQ(clear[4], 0x39);
  EXPECT_EQ(clear[5], 0x30);
  EXPECT_EQ(clear[8], 0x11);
  // The six 16-bit key words fill bytes 8 to 19, so the last one's low byte, 0x66, is at 19.
  EXPECT_EQ(clear[19], 0x66);
  EXPECT_EQ(clear[20], 105);
  EXPECT_EQ(clear[32], 0xEF);
  EXPECT_EQ(clear[36], '2');
  // The ten date characters occupy 36 to 45, and the array's terminating zero lands at 46.
  EXPECT_EQ(clear[46], 0);

  const uint32_t nonce = 0x12345678;
  const auto scrambled = ScrambleStatus(clear, nonce, kStatusAddend);
  const uint32_t word0 =
      scrambled[0] | (scrambled[1] << 8) | (scrambled[2] << 16) | (uint32_t{scrambled[3]} << 24);
  EXPECT_EQ(word0, (1u ^ nonce) + kStatusAddend);
  const uint32_t word8 =
      scrambled[32] | (scrambled[33] << 8) | (scrambled[34] << 16) | (uint32_t{scrambled[35]} << 24);
  EXPECT_EQ(word8, (0xDEADBEEFu ^ nonce) + kStatusAddend);  // the sum wraps

  const auto back = UnscrambleStatus(scrambled, nonce, kStatusAddend);
  EXPECT_EQ(back, clear);
  // The same bytes unscrambled with another nonce must not give the record back.
  EXPECT_NE(UnscrambleStatus(scrambled, nonce + 1, kStatusAddend), clear);
  auto parsed = StatusRecord::FromBytes(back);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->serialNumber, 12345u);
  EXPECT_EQ(parsed->deviceKey, r.deviceKey);
  EXPECT_EQ(parsed->firmwareChecksum, 0xDEADBEEFu);
  // A 47-byte buffer is too short to be taken as a record.
  EXPECT_FALSE(StatusRecord::FromBytes(std::vector<uint8_t>(47)));
}

// The 2060-byte payload has the address little-endian at 0 to 3, so 0x08008800 becomes 00 88 00
// 08, and the percent at 4. The scrambled data words start at 12. Decoding is given only the
// serial, so the payload itself must carry the nonce.
TEST(FirmwareBlockCoding, ScrambledWithNonceAndSerial) {
  std::array<uint8_t, kFirmwareBlockData> data{};
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  const uint32_t serial = 1906240137u, nonce = 0x7FFF1234u;
  const auto payload = EncodeFirmwareBlock(0x08008800u, 1, nonce, data, serial);
  ASSERT_EQ(payload.size(), 2060u);
  EXPECT_EQ(payload[0], 0x00);
  EXPECT_EQ(payload[1], 0x88);
  EXPECT_EQ(payload[3], 0x08);
  EXPECT_EQ(payload[4], 1);
  const uint32_t w0 = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24);
  const uint32_t s0 = payload[12] | (payload[13] << 8) | (payload[14] << 16) | (uint32_t{payload[15]} << 24);
  // Data words are XORed with the nonce and then the serial is added, modulo 2^32.
  EXPECT_EQ(s0, (w0 ^ nonce) + serial);

  auto block = DecodeFirmwareBlock(payload, serial);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->address, 0x08008800u);
  EXPECT_EQ(block->percent, 1u);
  EXPECT_EQ(block->nonce, nonce);
  EXPECT_EQ(block->data, data);
  // A wrong serial still decodes to a block, but its data comes out different.
  EXPECT_NE(DecodeFirmwareBlock(payload, serial + 1)->data, data);
  // One byte short of 2060, so it is refused.
  EXPECT_FALSE(DecodeFirmwareBlock(std::vector<uint8_t>(2059), serial));
}

// Every little-endian word that starts at or above 0x8000 and below end is summed whole, modulo
// 2^32. Bytes beyond the buffer count as zero.
TEST(ImageChecksum, SumsWordsFrom0x8000BelowEnd) {
  std::vector<uint8_t> image(0x8010, 0);
  auto put = [&](size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(w >> (8 * i));
  };
  // The case with end 0x8000 giving 0 shows this word is never counted.
  put(0x7FFC, 0x11111111);  // below the summed region
  put(0x8000, 0xFFFFFFFF);
  put(0x8004, 0x00000002);
  put(0x8008, 0x00000100);
  put(0x800C, 0x00010000);
  struct Case {
    uint32_t end;
    uint32_t sum;
  };
  // With end 0x8001 the word at 0x8000 is counted whole. With end 0x8005, 0xFFFFFFFF + 2 wraps to
  // 1.
  const Case cases[] = {
      {0, 0},      {0x8000, 0},     {0x8001, 0xFFFFFFFF}, {0x8004, 0xFFFFFFFF}, {0x8005, 1},
      {0x8008, 1}, {0x800C, 0x101}, {0x8010, 0x10101},    {0x9000, 0x10101},  // past the image: nothing more
                                                                              // to add
  };
  for (const auto& c : cases) EXPECT_EQ(ImageChecksum(image, c.end), c.sum) << std::hex << c.end;

  // A word cut by the end of the buffer counts its bytes inside it.
  std::vector<uint8_t> cut(image.begin(), image.begin() + 0x8006);
  // Only 02 00 of the word at 0x8004 lie inside the buffer, so it adds 2, and 0xFFFFFFFFu + 2u
  // wraps to 1.
  EXPECT_EQ(ImageChecksum(cut, 0x8008), 0xFFFFFFFFu + 2u);
}

}  // namespace
}  // namespace zi516::sim
