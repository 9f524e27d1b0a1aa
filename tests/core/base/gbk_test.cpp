/*
 * Tests conversion between GBK bytes and UTF-8 in both directions. Valid pairs must round-trip
 * exactly, and invalid input in either encoding must give std::nullopt rather than partial text.
 * The lossy decoder is tested separately: it keeps the good text and replaces only bytes that
 * cannot be decoded. Parameterized cases are named by their `name` field, and the PrintTo
 * overloads keep raw bytes out of failure output.
 */
#include "core/base/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace zi516 {
namespace {

using namespace std::string_literals;

// One round-trip case: `gbk` and `utf8` must each convert to the other exactly.
struct Pair {
  const char* name;
  std::string gbk;
  std::string utf8;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const Pair& c, std::ostream* os) { *os << c.name; }

class GbkPairTest : public ::testing::TestWithParam<Pair> {};

// Both directions are checked on the same pair, so a case passes only if the conversion is exact
// both ways.
TEST_P(GbkPairTest, ConvertsBothWays) {
  const Pair& p = GetParam();
  EXPECT_EQ(GbkToUtf8(p.gbk), p.utf8);
  EXPECT_EQ(Utf8ToGbk(p.utf8), p.gbk);
}

// The last argument names each generated test after its case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbkPairTest,
    ::testing::Values(Pair{"empty", "", ""}, Pair{"ascii", "ZI-516 Test File", "ZI-516 Test File"},
                      Pair{"message", "\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA", "文件不存在"},
                      Pair{"fullwidth_mark",
                           "\xCE\xB4\xD6\xAA\xB5\xC4\xCE\xC4\xBC\xFE\xB8\xF1\xCA\xBD\xA3\xA1",
                           "未知的文件格式！"},
                      Pair{"mixed",
                           "A\xD6\xD0"
                           "1\xCE\xC4z",
                           "A中1文z"},
                      Pair{"gbk_extension_area", "\x81\x40", "丂"}, Pair{"euro_single_byte", "\x80", "€"},
                      Pair{"embedded_zero", "a\0\xD6\xD0"s, "a\0中"s},
                      // One byte growing to three: the most any GBK text grows.
                      Pair{"only_euro_bytes", std::string(9, '\x80'), "€€€€€€€€€"},
                      Pair{"text10_of_euro_bytes", std::string(50, '\x80'),
                           [] {
                             // Builds the 50-character UTF-8 text to pair with the 50 single GBK
                             // bytes.
                             std::string s;
                             for (int i = 0; i < 50; ++i) s += "€";
                             return s;
                           }()}),
    [](const auto& info) { return std::string(info.param.name); });

// A case whose text must not convert; the same struct serves both the GBK and the UTF-8 suites.
struct Bad {
  const char* name;
  std::string text;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const Bad& c, std::ostream* os) { *os << c.name; }

class GbkInvalidTest : public ::testing::TestWithParam<Bad> {};

// Invalid input gives std::nullopt as a whole, not text cut at the bad byte.
TEST_P(GbkInvalidTest, IsNotConvertible) { EXPECT_EQ(GbkToUtf8(GetParam().text), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Cases, GbkInvalidTest,
                         ::testing::Values(Bad{"lone_lead_byte_at_end", "ab\xD6"},
                                           Bad{"bad_trail_byte", "\xD6\x20x"},
                                           Bad{"unassigned_pair", "\xA1\x40"},
                                           // user-defined areas, which iconv's GBK leaves out
                                           Bad{"user_defined_aa", "\xAA\xA1"},
                                           Bad{"user_defined_fe", "\xFE\xFE"}, Bad{"ff_byte", "\xFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Utf8InvalidTest : public ::testing::TestWithParam<Bad> {};

// UTF-8 that is malformed, or that has no GBK form, is refused the same way.
TEST_P(Utf8InvalidTest, IsNotConvertible) { EXPECT_EQ(Utf8ToGbk(GetParam().text), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Cases, Utf8InvalidTest,
                         ::testing::Values(Bad{"emoji_has_no_gbk", "ok\xF0\x9F\x98\x80"},
                                           Bad{"cut_sequence", "\xE4\xB8"},
                                           Bad{"stray_continuation", "a\x80z"},
                                           Bad{"overlong_slash", "\xC0\xAF"},
                                           Bad{"surrogate", "\xED\xA0\x80"},
                                           // U+E4C6: where Windows's code page 936 puts A1 40
                                           Bad{"private_use", "\xEE\x93\x86"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 5000 repeats of a two-byte character plus an ASCII letter check that long input converts whole
// in both directions.
TEST(Gbk, LongTextConvertsWhole) {
  std::string utf8, gbk;
  for (int i = 0; i < 5000; ++i) {
    utf8 += "测a";
    gbk +=
        "\xB2\xE2"
        "a";
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

// Valid input decodes as the strict decoder does. Each byte that cannot be decoded, including a
// lead byte left at the end, becomes one replacement sequence while the text around it is kept.
TEST(Gbk, LossyDecodingReplacesOnlyTheBadBytes) {
  const struct {
    const char* gbk;
    const char* utf8;
  } cases[] = {
      {"\xB2\xE2\xCA\xD4", "测试"},  // valid: same as the strict decoder
      {"A\xB2\xE2\xFF"
       "B",
       "A测\xEF\xBF\xBD"
       "B"},                               // one invalid byte between good text
      {"\xB2\xE2\xB2", "测\xEF\xBF\xBD"},  // a pair cut off at the end
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GbkToUtf8Lossy(c.gbk), c.utf8) << c.gbk;
}

}  // namespace
}  // namespace zi516
