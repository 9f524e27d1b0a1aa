/*
 * Table-driven tests of the two Intel HEX loaders, LoadHexInfoBlock and LoadHexFlashImage, built
 * from records made by Rec and its wrappers. Each Case runs against a buffer with guard bytes on
 * both sides, and the test checks the returned value and every byte in and around the buffer. The
 * expected results show that a successful load returns one past the highest offset stored, or 1
 * when nothing was stored, and that a rejected text returns 0. The remaining tests cover several
 * loads in a row, a zero-sized buffer, the skipped-byte report in HexSkippedData, and streams that
 * cannot seek or that fail while reading.
 */
#include "core/firmware/hex_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/io/stream.h"

namespace zi516 {
namespace {

// One record with a correct checksum, upper-case digits, no line end.
std::string Rec(uint8_t type, uint16_t address, const std::vector<uint8_t>& data, int checksum_delta = 0) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = ":";
  uint8_t sum = 0;
  auto put = [&](uint8_t b) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
    sum = static_cast<uint8_t>(sum + b);
  };
  // Count, big-endian address, then type, in record order; each put also adds the byte to the
  // running sum.
  put(static_cast<uint8_t>(data.size()));
  put(static_cast<uint8_t>(address >> 8));
  put(static_cast<uint8_t>(address));
  put(type);
  for (uint8_t b : data) put(b);
  // The checksum is the two's complement of the byte sum, so all bytes of the record add to 0 mod
  // 256; for example, Data(0x0001, {7}) sums 01+00+01+00+07 = 9 and gets F7. A nonzero
  // checksum_delta makes the checksum wrong on purpose.
  put(static_cast<uint8_t>(-sum + checksum_delta));
  return s;
}
std::string Data(uint16_t address, const std::vector<uint8_t>& data) { return Rec(0x00, address, data); }
// Type 04 record with address field 0 and the upper 16 address bits as two big-endian data bytes.
std::string Ela(uint16_t upper) {
  return Rec(0x04, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
// Count 0, address 0, type 01; the checksum FF makes the bytes sum to zero.
const std::string kEnd = ":00000001FF";

// Chooses which loader a Case calls; Flash rebases addresses against 0x08000000, Info uses them as
// offsets.
enum class Variant { Flash, Info };

struct Case {
  const char* name;
  Variant variant;
  // Length of the buffer handed to the loader; guard bytes are added around it by the test.
  uint32_t size;
  std::string text;
  // Expected return value: 0 for rejection, otherwise one past the highest stored offset or 1.
  uint32_t result;
  std::map<uint32_t, uint8_t> stored;  // every byte expected to change
};

// gtest uses this to print a failing parameter by its name rather than dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every line, the last included, gets the line end; cases that need a final line without one join
// their strings by hand.
std::string Lines(std::initializer_list<std::string> lines, const std::string& eol = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// Of the 256 record bytes, 251 are data, which is also the largest count the loader accepts (see
// the "count above 251" case).
const std::string k256Digits = [] {
  std::vector<uint8_t> d(251, 0x5A);
  return Data(0x0000, d);  // 1 + 2 + 1 + 251 + 1 = 256 bytes: exactly the record buffer
}();

std::vector<Case> Cases() {
  // With upper bits 0x0800, a data address of 0x8000 becomes 0x08008000, which is offset 0x8000 in
  // the flash buffer.
  const uint16_t kFlashUpper = 0x0800;
  return {
      {"data then the standard end record",
       Variant::Info,
       64,
       Lines({Data(0x0010, {1, 2, 3}), Data(0x0004, {9}), kEnd}),
       0x13,
       {{0x10, 1}, {0x11, 2}, {0x12, 3}, {4, 9}}},
      {"end record checksum is not tested",
       Variant::Info,
       64,
       Lines({Data(0x0001, {7}), ":00000001FE"}),
       2,
       {{1, 7}}},
      {"zero-count record of another type ends the load",
       Variant::Info,
       64,
       Lines({Data(0, {5}), ":00123400", Data(8, {6}), "garbage"}),
       1,
       {{0, 5}}},
      {"zero count with nothing after it ends the load",
       Variant::Info,
       64,
       Lines({Data(3, {1}), ":00"}),
       4,
       {{3, 1}}},
      {"end record first gives 1", Variant::Info, 64, Lines({kEnd, Data(0, {1})}), 1, {}},
      {"lower-case digit rejects", Variant::Info, 64, Lines({":0100000001fe", kEnd}), 0, {}},
      {"non-hex character rejects", Variant::Info, 64, Lines({":01000000G1FE", kEnd}), 0, {}},
      {"blank line before the end rejects, earlier bytes stay",
       Variant::Info,
       64,
       Lines({Data(2, {0x42}), "", kEnd}),
       0,
       {{2, 0x42}}},
      {"missing colon rejects", Variant::Info, 64, Lines({" :0100000001FE", kEnd}), 0, {}},
      {"odd number of digits rejects", Variant::Info, 64, Lines({Data(0, {1}) + "0", kEnd}), 0, {}},
      {"bad checksum rejects", Variant::Info, 64, Lines({Rec(0, 0, {1, 2}, 1), kEnd}), 0, {}},
      {"pairs beyond the record are ignored",
       Variant::Info,
       64,
       Lines({Data(6, {0x11}) + "00FFAB", kEnd}),
       7,
       {{6, 0x11}}},
      {"colon alone rejects", Variant::Info, 64, Lines({Data(0, {1}), ":", kEnd}), 0, {{0, 1}}},
      {"fewer bytes than the count rejects", Variant::Info, 64, Lines({":0400000001020304", kEnd}), 0, {}},
      // Without the length check, 1 + 5 + the 0xFA left from the first line would sum to 0.
      {"short line is not completed by bytes of an earlier line",
       Variant::Info,
       64,
       Lines({Data(0x20, {0x10, 0xFA}), ":0100000005", kEnd}),
       0,
       {{0x20, 0x10}, {0x21, 0xFA}}},
      {"count above 251 rejects", Variant::Info, 64, Lines({":FC" + std::string(2 * 255, '0'), kEnd}), 0, {}},
      {"251 data bytes fill the record buffer exactly", Variant::Info, 256, Lines({k256Digits, kEnd}), 251,
       [] {
         std::map<uint32_t, uint8_t> m;
         // Each of the 251 data bytes lands at its own offset 0..250, matching the returned 251.
         for (uint32_t i = 0; i < 251; ++i) m[i] = 0x5A;
         return m;
       }()},
      {"more digits than the record buffer rejects",
       Variant::Info,
       64,
       Lines({k256Digits + "00", kEnd}),
       0,
       {}},
      {"text without an end record is a failure, bytes stay",
       Variant::Info,
       64,
       Lines({Data(1, {8})}),
       0,
       {{1, 8}}},
      {"empty text is a failure", Variant::Info, 64, "", 0, {}},
      {"LF line ends", Variant::Info, 64, Lines({Data(0, {1, 2}), kEnd}, "\n"), 2, {{0, 1}, {1, 2}}},
      {"CR line ends", Variant::Info, 64, Lines({Data(0, {1, 2}), kEnd}, "\r"), 2, {{0, 1}, {1, 2}}},
      {"end record without a line end", Variant::Info, 64, Data(0, {3}) + "\n" + kEnd, 1, {{0, 3}}},
      {"CR CR is an empty line", Variant::Info, 64, Data(0, {3}) + "\r\r" + kEnd, 0, {{0, 3}}},
      {"info: bytes past the buffer are skipped and do not count",
       Variant::Info,
       16,
       Lines({Data(0x000E, {1, 2, 3, 4}), kEnd}),
       16,
       {{14, 1}, {15, 2}}},
      {"info: extended linear address moves data out of the block",
       Variant::Info,
       2048,
       Lines({Ela(1), Data(0, {1}), Ela(0), Data(0x10, {2}), kEnd}),
       0x11,
       {{0x10, 2}}},
      {"type 04 in another form is skipped",
       Variant::Info,
       64,
       Lines({Rec(0x04, 0x0001, {0, 1}), Rec(0x04, 0, {0, 0, 1}), Data(5, {9}), kEnd}),
       6,
       {{5, 9}}},
      {"types 01, 02, 03, 05 with data are skipped",
       Variant::Info,
       64,
       Lines({Rec(0x01, 0, {1}), Rec(0x02, 0, {0x10, 0}), Rec(0x03, 0, {0, 0, 1, 0}),
              Rec(0x05, 0, {0, 0, 0, 4}), Data(0, {1}), kEnd}),
       1,
       {{0, 1}}},
      {"skipped record still needs a good checksum",
       Variant::Info,
       64,
       Lines({Rec(0x05, 0, {1}, 1), kEnd}),
       0,
       {}},
      {"flash: data from 0x08000000",
       Variant::Flash,
       0x80000,
       Lines({Ela(kFlashUpper), Data(0x8000, {0xAB, 0xCD}), kEnd}),
       0x8002,
       {{0x8000, 0xAB}, {0x8001, 0xCD}}},
      {"flash: last byte of the buffer stored, the next skipped",
       Variant::Flash,
       0x80000,
       Lines({Ela(0x0807), Data(0xFFFF, {1, 2}), kEnd}),
       0x80000,
       {{0x7FFFF, 1}}},
      {"flash: addresses below the base are skipped and do not count",
       Variant::Flash,
       0x80000,
       Lines({Data(0x0000, {1, 2, 3}), Ela(0x07FF), Data(0x1000, {4}), kEnd}),
       1,
       {}},
      {"flash: offset wraps in 32 bits inside one record",
       Variant::Flash,
       0x80000,
       Lines({Ela(0x07FF), Data(0xFFFF, {1, 2, 3}), kEnd}),
       2,
       {{0, 2}, {1, 3}}},
  };
}

class HexLoaderTableTest : public ::testing::TestWithParam<Case> {};

// The guard bytes and the stream position check that the loader writes only inside its buffer,
// never clears it and always rewinds the stream.
TEST_P(HexLoaderTableTest, ResultAndStoredBytes) {
  const Case& c = GetParam();
  // Guard bytes on both sides of the buffer catch any write outside it; the fill value
  // shows that the loader never clears the buffer.
  constexpr uint32_t kGuard = 64;
  constexpr uint8_t kFill = 0xEE;
  std::vector<uint8_t> mem(c.size + 2 * kGuard, kFill);
  MemoryStream s(std::vector<uint8_t>(c.text.begin(), c.text.end()));
  s.Seek(s.Size());  // the loader rewinds the stream itself
  uint8_t* buffer = mem.data() + kGuard;
  // Both loaders share this signature, so the variant alone decides which one a case runs.
  const uint32_t result = c.variant == Variant::Flash ? LoadHexFlashImage(buffer, c.size, s)
                                                      : LoadHexInfoBlock(buffer, c.size, s);
  EXPECT_EQ(result, c.result);
  // Walks the whole vector, guards included, and stops at the first wrong byte so a broken case
  // gives one message instead of hundreds.
  for (uint32_t i = 0; i < mem.size(); ++i) {
    const bool inside = i >= kGuard && i < kGuard + c.size;
    // A guard byte is never looked up in stored, so it must still hold kFill.
    const auto it = inside ? c.stored.find(i - kGuard) : c.stored.end();
    const uint8_t want = it != c.stored.end() ? it->second : kFill;
    if (mem[i] != want) {
      // The offset is printed signed, so a write before the buffer shows up as a negative offset.
      ADD_FAILURE() << "byte at buffer offset " << static_cast<int64_t>(i) - kGuard << " is " << int{mem[i]}
                    << ", expected " << int{want};
      break;
    }
  }
}

// gtest test names may contain only letters, digits and underscores, so every other character of
// the case name becomes '_'; the unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Rules, HexLoaderTableTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// If the upper address from the first load carried over, the second record would land at 0x10002,
// outside the 16 bytes, and the second call would return 1 instead of 3.
TEST(HexLoaderTest, UpperAddressStartsAtZeroOnEveryLoad) {
  const std::string first = Lines({Ela(0x0001), kEnd});
  const std::string second = Lines({Data(0x0002, {7}), kEnd});
  std::vector<uint8_t> buf(16, 0);
  MemoryStream a(std::vector<uint8_t>(first.begin(), first.end()));
  MemoryStream b(std::vector<uint8_t>(second.begin(), second.end()));
  EXPECT_EQ(LoadHexInfoBlock(buf.data(), 16, a), 1u);
  EXPECT_EQ(LoadHexInfoBlock(buf.data(), 16, b), 3u);
  EXPECT_EQ(buf[2], 7);
}

// Even with a zero-length buffer the load succeeds and returns 1; the single guard byte shows that
// nothing was written.
TEST(HexLoaderTest, ZeroSizedBufferStoresNothing) {
  const std::string text = Lines({Data(0, {1, 2}), kEnd});
  MemoryStream s(std::vector<uint8_t>(text.begin(), text.end()));
  uint8_t guard = 0x33;
  EXPECT_EQ(LoadHexInfoBlock(&guard, 0, s), 1u);
  EXPECT_EQ(guard, 0x33);
}

// The bytes a load skips are counted with the address of the first, for the release tool
// (the load itself is unchanged): beyond the buffer's end, and in the flash variant below
// the flash base.
TEST(HexLoaderSkipped, CountsTheBytesLeftOut) {
  // Worked example for the second case below: the record at 0x0807FFFF stores byte 1 at offset
  // 0x7FFFF, then 0x08080000 and 0x08080001 fall past the buffer, giving a count of 2 and a first
  // address of 0x08080000. In the Info case, 0x0800 and 0x0900 are counted together although they
  // are not adjacent.
  const struct {
    const char* name;
    Variant variant;
    uint32_t size;
    std::string text;
    uint32_t result;
    uint32_t count;
    uint32_t first_address;
  } cases[] = {
      {"all inside", Variant::Flash, 0x80000, Lines({Ela(0x0807), Data(0xFFFE, {1, 2}), kEnd}), 0x80000, 0,
       0},
      {"last byte past the flash", Variant::Flash, 0x80000,
       Lines({Ela(0x0807), Data(0xFFFF, {1, 2, 3}), kEnd}), 0x80000, 2, 0x08080000},
      {"below the flash base", Variant::Flash, 0x80000,
       Lines({Data(0x0010, {1, 2}), Ela(0x0800), Data(0, {3}), kEnd}), 1, 2, 0x00000010},
      {"past the information block", Variant::Info, 2048,
       Lines({Data(0x07FF, {1, 2}), Data(0x0900, {3}), kEnd}), 2048, 2, 0x0800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> buffer(c.size, 0);
    MemoryStream s(std::vector<uint8_t>(c.text.begin(), c.text.end()));
    // Filled in only when its address is passed as the optional last argument.
    HexSkippedData skipped;
    const uint32_t result = c.variant == Variant::Flash
                                ? LoadHexFlashImage(buffer.data(), c.size, s, &skipped)
                                : LoadHexInfoBlock(buffer.data(), c.size, s, &skipped);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(skipped.count, c.count);
    EXPECT_EQ(skipped.first_address, c.first_address);
  }
}

// A text that cannot be read whole is rejected, not loaded in part: a stream that cannot
// seek to its start, and one whose read fails half-way (an I/O error, not the end).
TEST(HexLoaderStream, UnreadableTextIsRejected) {
  // Serves only the first half of the text, then reports failure through both the zero return and
  // Failed(), so the loader can tell an I/O error from a plain end of input.
  struct Faulty : Stream {
    std::string text;
    bool seekable = true;
    size_t pos = 0;
    bool failed = false;
    size_t Read(void* dst, size_t n) override {
      const size_t half = text.size() / 2;
      // Once half the text has been delivered, every later read fails rather than returning the
      // rest.
      if (pos >= half) {
        failed = true;
        return 0;
      }
      const size_t k = std::min(n, half - pos);
      std::memcpy(dst, text.data() + pos, k);
      pos += k;
      return k;
    }
    size_t Write(const void*, size_t) override { return 0; }
    uint64_t Position() const override { return pos; }
    uint64_t Size() const override { return text.size(); }
    // When seekable is false the rewind to the start fails, which is the other way the text cannot
    // be read whole.
    bool Seek(uint64_t p) override {
      if (!seekable) return false;
      pos = static_cast<size_t>(p);
      return true;
    }
    bool Failed() const override { return failed; }
  };
  // The end record lies in the half that can be read, so a loader that took the part it
  // got would report success.
  const std::string text = ":00000001FF\n:0400000001020304F2\n:0400000001020304F2\n";
  // With seekable false the seek is what fails; with seekable true the seek succeeds and the read
  // fails half-way. The trace labels name these two cases.
  for (bool seekable : {false, true}) {
    SCOPED_TRACE(seekable ? "read fails" : "seek fails");
    Faulty s;
    s.text = text;
    s.seekable = seekable;
    std::vector<uint8_t> buffer(16, 0);
    EXPECT_EQ(LoadHexInfoBlock(buffer.data(), 16, s), 0u);
  }
}

}  // namespace
}  // namespace zi516
