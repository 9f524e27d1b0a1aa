// CSV as spreadsheets write it: what we quote, and what we read back.
#include "core/base/csv.h"

#include <gtest/gtest.h>

namespace zi516 {
namespace {

using Records = std::vector<std::vector<std::string>>;

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"\"", "\"\"\"\""},
      {"x\ny", "\"x\ny\""},
      {"x\ry", "\"x\ry\""},
      {"semi;colon", "semi;colon"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

TEST(ParseCsv, ReadsWhatSpreadsheetsWrite) {
  const std::pair<std::string, Records> cases[] = {
      {"", {}},
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},                   // CR LF, no final line end
      {"\xEF\xBB\xBFx,y\n", {{"x", "y"}}},                        // byte order mark
      {"a,,\n", {{"a", "", ""}}},                                 // empty fields kept
      {"a\n\n\r\nb\n", {{"a"}, {"b"}}},                           // blank lines skipped
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},  // quoted comma and quotes
      {"\"two\nlines\",z\n", {{"two\nlines", "z"}}},
      {"\"\"\n", {{""}}},             // a quoted empty field is a record
      {"a\"b,c\n", {{"a\"b", "c"}}},  // a quote inside an unquoted field is kept
  };
  for (const auto& [in, want] : cases) {
    std::string error;
    const auto got = ParseCsv(in, error);
    ASSERT_TRUE(got) << in << ": " << error;
    EXPECT_EQ(*got, want) << in;
  }
}

TEST(ParseCsv, RoundTripsItsOwnFields) {
  const std::vector<std::string> fields = {"plain", "a,b", "\"q\"", "x\r\ny", ""};
  std::string line;
  for (const auto& f : fields) line += (line.empty() ? "" : ",") + CsvField(f);
  std::string error;
  const auto got = ParseCsv(line + "\n", error);
  ASSERT_TRUE(got) << error;
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ(got->front(), fields);
}

TEST(ParseCsv, NamesTheLineOfABrokenQuote) {
  const std::pair<std::string, std::string> cases[] = {
      {"a,b\n\"open,2\n", "line 2: a double quote is not closed"},
      {"a\nb\n\"x\"y,1\n", "line 3: text after a closing double quote"},
  };
  for (const auto& [in, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseCsv(in, error)) << in;
    EXPECT_EQ(error, message) << in;
  }
}

TEST(CsvColumn, FindsAColumnByName) {
  const std::vector<std::string> header = {"format", "full_code", "carrier_khz"};
  EXPECT_EQ(CsvColumn(header, "full_code"), 1);
  EXPECT_EQ(CsvColumn(header, "amplitude_v"), -1);
}

}  // namespace
}  // namespace zi516
