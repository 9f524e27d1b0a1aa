// The lines zi516-cli monitor prints, and the parsing of its options.
#include "cli/lib/code_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "support/env.h"

namespace zi516::cli {
namespace {

// A fixed time keeps every expected line exact.
constexpr const char* kTime = "2024-03-05 07:08:09.010";
// "格式" and "全码" in GBK.
const std::string kGbkFormat = "\xB8\xF1\xCA\xBD";
const std::string kGbkFullCode = "\xC8\xAB\xC2\xEB";

// Arguments follow CodeRecord's field order: the carrier in hundredths of a kHz, the amplitude in
// thousandths of a volt, then the format and the full code.
CodeRecord Record(uint16_t carrier, uint16_t amplitude, std::string format, std::string full) {
  return CodeRecord{carrier, amplitude, std::move(format), std::move(full)};
}

// One row of the table below; its name also becomes the test's name, so it holds only letters,
// digits and underscores.
struct LineCase {
  const char* name;
  MonitorFormat format;
  CodeRecord record;
  std::string expected;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Text rows pad the format to a fixed column, and a longer format pushes the later columns right
// instead of being cut. Control bytes show as '?', and wide characters take two columns, so the
// padding counts columns, not bytes.
class CodeLineTest : public testing::TestWithParam<LineCase> {};

// CSV quotes a field holding a comma, a quote, CR or LF and doubles the quotes inside it. GBK
// texts are decoded to UTF-8, and a byte that is not valid GBK becomes the replacement character
// in both CSV and JSONL.
TEST_P(CodeLineTest, GivesTheExactLine) {
  const LineCase& c = GetParam();
  EXPECT_EQ(CodeLine(c.format, c.record, kTime), c.expected);
}

// Worked values: 3800 prints as 38.00 and 1500 as 1.50; 1235 rounds half up to 1.24; 3667 gives
// 36.67, 65535 gives 65.54 and 65534 gives 655.34. A carrier of 0xFFFF is not measured and prints
// empty in CSV, null in JSONL and dashes in text, while a carrier of 0 prints as 0.00.
INSTANTIATE_TEST_SUITE_P(
    Rows, CodeLineTest,
    testing::Values(
        LineCase{"csv_plain", MonitorFormat::Csv, Record(3800, 1500, "NEC", "00 FF 20 DF"),
                 "2024-03-05 07:08:09.010,NEC,38.00,1.50,00 FF 20 DF"},
        LineCase{"csv_not_measured_is_empty", MonitorFormat::Csv, Record(0xFFFF, 1234, "RC5", "1 05 0C"),
                 "2024-03-05 07:08:09.010,RC5,,1.23,1 05 0C"},
        LineCase{"csv_zero_carrier_is_a_value", MonitorFormat::Csv, Record(0, 4, "", ""),
                 "2024-03-05 07:08:09.010,,0.00,0.00,"},
        LineCase{"csv_rounds_amplitude_half_up", MonitorFormat::Csv, Record(1, 1235, "X", "Y"),
                 "2024-03-05 07:08:09.010,X,0.01,1.24,Y"},
        LineCase{"csv_quotes_comma_and_quote", MonitorFormat::Csv, Record(3667, 65535, "a,b", "say \"hi\""),
                 "2024-03-05 07:08:09.010,\"a,b\",36.67,65.54,\"say \"\"hi\"\"\""},
        LineCase{"csv_quotes_line_breaks", MonitorFormat::Csv, Record(3800, 90, "two\nlines", "cr\rhere"),
                 "2024-03-05 07:08:09.010,\"two\nlines\",38.00,0.09,\"cr\rhere\""},
        LineCase{"csv_decodes_gbk", MonitorFormat::Csv, Record(3800, 1500, kGbkFormat, kGbkFullCode),
                 "2024-03-05 07:08:09.010,格式,38.00,1.50,全码"},
        LineCase{"csv_bad_gbk_is_replacement", MonitorFormat::Csv, Record(3800, 1500, "A\x81", "B"),
                 "2024-03-05 07:08:09.010,A\xEF\xBF\xBD,38.00,1.50,B"},
        LineCase{"jsonl_plain", MonitorFormat::Jsonl, Record(3800, 1500, "NEC", "00 FF"),
                 R"({"time":"2024-03-05 07:08:09.010","format":"NEC","carrier_khz":38.00,"amplitude_v":1.50,)"
                 R"("full_code":"00 FF"})"},
        LineCase{"jsonl_not_measured_is_null", MonitorFormat::Jsonl, Record(0xFFFF, 1, "", ""),
                 R"({"time":"2024-03-05 07:08:09.010","format":"","carrier_khz":null,"amplitude_v":0.00,)"
                 R"("full_code":""})"},
        LineCase{
            "jsonl_escapes", MonitorFormat::Jsonl, Record(65534, 1500, "q\"b\\", "t\x01\n"),
            R"({"time":"2024-03-05 07:08:09.010","format":"q\"b\\","carrier_khz":655.34,"amplitude_v":1.50,)"
            R"("full_code":"t\u0001\n"})"},
        LineCase{
            "jsonl_decodes_gbk", MonitorFormat::Jsonl, Record(3800, 1500, kGbkFormat, "\x81"),
            R"({"time":"2024-03-05 07:08:09.010","format":"格式","carrier_khz":38.00,"amplitude_v":1.50,)"
            "\"full_code\":\"\xEF\xBF\xBD\"}"},
        LineCase{"text_aligned", MonitorFormat::Text, Record(3800, 1500, "NEC", "00 FF"),
                 "2024-03-05 07:08:09.010  NEC                         38.00         1.50  00 FF"},
        LineCase{"text_not_measured_dashes", MonitorFormat::Text, Record(0xFFFF, 65535, "RC6", "x"),
                 "2024-03-05 07:08:09.010  RC6                           ---        65.54  x"},
        LineCase{"text_wide_characters_take_two_columns", MonitorFormat::Text,
                 Record(3800, 1500, kGbkFormat, kGbkFullCode),
                 "2024-03-05 07:08:09.010  格式                        38.00         1.50  全码"},
        LineCase{"text_controls_shown_as_question_marks", MonitorFormat::Text,
                 Record(3800, 1500, "a\x1b[2J", "l1\nl2\x7f"),
                 "2024-03-05 07:08:09.010  a?[2J                       38.00         1.50  l1?l2?"},
        LineCase{"text_long_format_pushes_the_columns", MonitorFormat::Text,
                 Record(3800, 1500, "ABCDEFGHIJKLMNOPQRSTUVWXY", "z"),
                 "2024-03-05 07:08:09.010  ABCDEFGHIJKLMNOPQRSTUVWXY        38.00         1.50  z"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Adding the caption's length (11) to where carrier_khz starts gives the same column as adding 5
// to where 38.00 starts, so the numbers end under the ends of their captions, while format and
// full code start under theirs.
TEST(CodeLine, TextRowsLineUpWithTheHeader) {
  const std::string header = HeaderLine(MonitorFormat::Text);
  const std::string row = CodeLine(MonitorFormat::Text, Record(3800, 1500, "NEC", "00 FF"), kTime);
  // Numbers are right-aligned under their captions; the full code starts under its caption.
  EXPECT_EQ(header.find("carrier_khz") + 11, row.find("38.00") + 5);
  EXPECT_EQ(header.find("amplitude_v") + 11, row.find("1.50") + 4);
  EXPECT_EQ(header.find("full_code"), row.find("00 FF"));
  EXPECT_EQ(header.find("format"), row.find("NEC"));
}

TEST(CodeLine, CsvHeaderNamesTheColumnsAndJsonlHasNone) {
  // CSV gets one row naming the columns; each JSONL line carries its own keys, so its header is
  // the empty string.
  EXPECT_EQ(HeaderLine(MonitorFormat::Csv), "time,format,carrier_khz,amplitude_v,full_code");
  EXPECT_EQ(HeaderLine(MonitorFormat::Jsonl), "");
}

// Whatever the instrument sends, each jsonl line is one JSON object that gives the texts
// back unchanged.
TEST(CodeLine, JsonlLinesParseBackToTheTexts) {
  // The escaping must cope with each of these: empty text, quotes, a backslash, tab and line
  // breaks, other control bytes, text that looks like JSON, and GBK bytes.
  const std::string awkward[] = {
      "", "plain", "\"quoted\"", "back\\slash", "tab\tnl\ncr\r", "\x01\x1f\x7f", "{\"a\":1}", kGbkFormat};
  for (const std::string& text : awkward) {
    const std::string line = CodeLine(MonitorFormat::Jsonl, Record(3800, 1500, text, text + "!"), kTime);
    // A raw line break would split one record across two JSONL lines.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const auto j = nlohmann::json::parse(line);
    // GBK bytes come back decoded as UTF-8; every other text must come back byte for byte.
    const std::string expected = text == kGbkFormat ? "格式" : text;
    EXPECT_EQ(j.at("format"), expected);
    EXPECT_EQ(j.at("full_code"), expected + "!");
    EXPECT_EQ(j.at("time"), kTime);
    // 3800 and 1500 must parse back as the numbers 38.0 and 1.5, not as strings.
    EXPECT_DOUBLE_EQ(j.at("carrier_khz").get<double>(), 38.0);
    EXPECT_DOUBLE_EQ(j.at("amplitude_v").get<double>(), 1.5);
  }
}

TEST(ArrivalTime, FormatsBrokenDownTimeWithMilliseconds) {
  // std::tm counts years from 1900 and months from 0.
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  // Milliseconds are clamped to the range 0 to 999: 1000 prints as .999 and -1 as .000, so the
  // seconds field stays as given.
  const std::pair<int, const char*> cases[] = {
      {0, "2024-01-02 03:04:05.000"},    {7, "2024-01-02 03:04:05.007"},  {999, "2024-01-02 03:04:05.999"},
      {1000, "2024-01-02 03:04:05.999"}, {-1, "2024-01-02 03:04:05.000"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(ArrivalTimeText(t, ms), text) << ms;
}

// The local time of a point in time, with the time zone fixed so the result is known.
class LocalTimeTest : public testing::Test {
 protected:
  // TZ is saved, then set to UTC with no offset, and tzset makes the C library read the new zone
  // before any conversion.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    testing_support::SetEnv("TZ", "UTC0");
    tzset();
  }
  // TZ is restored, or removed if it was not set before, and tzset runs again so later tests
  // convert in the original zone.
  void TearDown() override {
    if (saved_)
      testing_support::SetEnv("TZ", *saved_);
    else
      testing_support::UnsetEnv("TZ");
    tzset();
  }
  // Empty when TZ was not set, which tells TearDown to remove it rather than restore it.
  std::optional<std::string> saved_;
};

TEST_F(LocalTimeTest, MillisecondsAreFlooredIntoTheirSecond) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  // Milliseconds since the epoch: 1700000000123 is second 1700000000 plus 123 ms. The -1 case is
  // floored into the second before the epoch and shows .999, not .001.
  const std::pair<long long, const char*> cases[] = {
      {1700000000123LL, "2023-11-14 22:13:20.123"},
      {1700000000999LL, "2023-11-14 22:13:20.999"},
      {0, "1970-01-01 00:00:00.000"},
#ifndef _WIN32  // the C runtime of Windows has no local time before 1970
      {-1, "1969-12-31 23:59:59.999"},
#endif
  };
  for (const auto& [ms, text] : cases)
    EXPECT_EQ(LocalArrivalTime(system_clock::time_point(milliseconds(ms))), text) << ms;
}

TEST(LogLineText, TakesTheTextUpToTheFirstZeroForATerminal) {
  // The explicit length 9 keeps the zero byte and the text after it in the string, so the cut at
  // the first zero is really tested; escape and line feed become '?' as in text rows.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("boot\0junk", 9), "boot"},
      {"a\nb\x1b[31m", "a?b?[31m"},
      {kGbkFullCode, "全码"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LogLineText(in), out);
}

// Widths are in terminal columns: each ASCII character counts one, and CJK and fullwidth forms
// count two.
TEST(DisplayWidth, CountsWideCharactersTwice) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("格式"), 4u);
  EXPECT_EQ(DisplayWidth("a格b"), 4u);
  EXPECT_EQ(DisplayWidth("\xEF\xBF\xBD"), 1u);  // the replacement character is narrow
  EXPECT_EQ(DisplayWidth("ＡＢ"), 4u);          // fullwidth forms
}

// The expected outcome of one argument list; for a refused list only ok is checked.
struct ArgsCase {
  std::vector<std::string> args;
  bool ok;
  MonitorFormat format;
  std::optional<unsigned long> count;
  std::optional<double> seconds;
};

TEST(ParseMonitorArgs, AcceptsValidAndRefusesBadOptions) {
  using F = MonitorFormat;
  // The refused lists cover unknown formats, missing or empty values, counts that are zero,
  // negative, partly non-digit or too large for unsigned long, seconds that are not positive and
  // finite or are as large as 1e300, unknown options and bare words.
  const ArgsCase cases[] = {
      {{}, true, F::Text, {}, {}},
      {{"--count", "5"}, true, F::Text, 5ul, {}},
      {{"--count=3", "--format=csv"}, true, F::Csv, 3ul, {}},
      {{"--seconds", "2.5", "--format", "jsonl"}, true, F::Jsonl, {}, 2.5},
      {{"--format", "text", "--count", "1", "--seconds", "10"}, true, F::Text, 1ul, 10.0},
      {{"--format", "xml"}, false, F::Text, {}, {}},
      {{"--format"}, false, F::Text, {}, {}},
      {{"--format="}, false, F::Text, {}, {}},
      {{"--count", "0"}, false, F::Text, {}, {}},
      {{"--count", "-1"}, false, F::Text, {}, {}},
      {{"--count", "3x"}, false, F::Text, {}, {}},
      {{"--count", ""}, false, F::Text, {}, {}},
      {{"--count", "99999999999999999999999"}, false, F::Text, {}, {}},
      {{"--seconds", "0"}, false, F::Text, {}, {}},
      {{"--seconds", "-2"}, false, F::Text, {}, {}},
      {{"--seconds", "nan"}, false, F::Text, {}, {}},
      {{"--seconds", "inf"}, false, F::Text, {}, {}},
      {{"--seconds", "1e300"}, false, F::Text, {}, {}},
      {{"--verbose"}, false, F::Text, {}, {}},
      {{"--bogus=1"}, false, F::Text, {}, {}},
      {{"5"}, false, F::Text, {}, {}},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    std::string error;
    const auto options = ParseMonitorArgs(c.args, error);
    // ASSERT stops at the first case whose acceptance is wrong, so the field checks below never
    // read an empty optional.
    ASSERT_EQ(options.has_value(), c.ok) << joined;
    if (!c.ok) {
      // Every refusal must come with a message for the user.
      EXPECT_FALSE(error.empty()) << joined;
      continue;
    }
    EXPECT_EQ(options->format, c.format) << joined;
    EXPECT_EQ(options->count, c.count) << joined;
    EXPECT_EQ(options->seconds, c.seconds) << joined;
  }
}

}  // namespace
}  // namespace zi516::cli
