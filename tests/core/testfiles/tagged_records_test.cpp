#include "core/testfiles/tagged_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace zi516 {
namespace {

using Data = std::vector<uint8_t>;

constexpr uint64_t kStart = 3;  // records begin behind a small prefix, as in a real file

Data Value(uint16_t tag, uint32_t v) {
  Data d(10);
  write_u16le(d, 0, tag);
  write_u32le(d, 2, 4);
  write_u32le(d, 6, v);
  return d;
}

Data Raw(uint16_t tag, uint32_t length, const std::string& data) {
  Data d(6 + data.size());
  write_u16le(d, 0, tag);
  write_u32le(d, 2, length);
  std::copy(data.begin(), data.end(), d.begin() + 6);
  return d;
}

Data Records(std::initializer_list<Data> recs) {
  Data all = {0xEE, 0xEE, 0xEE};
  for (const auto& r : recs) all.insert(all.end(), r.begin(), r.end());
  return all;
}

TEST(TaggedWrite, ExactBytes) {
  MemoryStream s;
  ASSERT_TRUE(WriteTaggedValue(s, 0x0F9E, 0xA1B2C3D4));
  const uint8_t text[] = {'h', 'i', 0, 'x'};
  ASSERT_TRUE(WriteTaggedString(s, 10, text));
  const uint8_t empty[] = {0, 'z'};
  ASSERT_TRUE(WriteTaggedString(s, 11, empty));
  EXPECT_EQ(s.Data(), (Data{0x9E, 0x0F, 4, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1,  //
                            10,   0,    2, 0, 0, 0, 'h',  'i',               //
                            11,   0,    0, 0, 0, 0}));
}

TEST(TaggedWrite, FieldWithoutZeroIsWrittenToItsWidth) {
  MemoryStream s;
  const uint8_t full[] = {'a', 'b', 'c'};
  ASSERT_TRUE(WriteTaggedString(s, 5, full));
  EXPECT_EQ(s.Data(), (Data{5, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(TaggedWrite, RefusingSinkIsReported) {
  const uint8_t text[] = {'a', 'b', 0};
  for (size_t limit : {0u, 5u, 6u, 9u}) {
    MemoryStream s;
    s.SetWriteLimit(limit);
    EXPECT_FALSE(WriteTaggedValue(s, 1, 2)) << limit;
  }
  for (size_t limit : {0u, 5u, 6u, 7u}) {  // the record is 8 bytes
    MemoryStream t;
    t.SetWriteLimit(limit);
    EXPECT_FALSE(WriteTaggedString(t, 1, text)) << limit;
  }
}

struct ValueCase {
  const char* name;
  Data file;
  uint64_t from;  // where the lookup starts
  uint16_t tag;
  uint32_t want;
  uint64_t then;  // position afterwards
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class TaggedValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TaggedValueTest, FindsAndLeavesThePosition) {
  const ValueCase& c = GetParam();
  MemoryStream s(c.file);
  ASSERT_TRUE(s.Seek(c.from));
  EXPECT_EQ(ReadTaggedValue(s, kStart, c.tag, 0xD5), c.want);
  EXPECT_EQ(s.Position(), c.then);
}

const Data kThree = Records({Value(1, 11), Value(2, 22), Value(3, 33)});  // records at 3, 13, 23; end 33

INSTANTIATE_TEST_SUITE_P(
    Cases, TaggedValueTest,
    ::testing::Values(
        ValueCase{"at_position", kThree, 3, 1, 11, 13},
        ValueCase{"ahead", kThree, 3, 3, 33, kStart},  // behind the last record: wraps
        ValueCase{"behind_wraps", kThree, 23, 2, 22, 23},
        ValueCase{"missing_full_circuit", kThree, 13, 9, 0xD5, 13},
        ValueCase{"missing_from_start", kThree, 3, 9, 0xD5, 3},
        ValueCase{"longer_record_first_4_bytes",
                  Records({Raw(1, 6, "\x01\x02\x03\x04\x05\x06"), Value(2, 5)}), 3, 1, 0x04030201, 15},
        ValueCase{"shorter_record_default_skipped", Records({Raw(1, 2, "\x01\x02"), Value(2, 5)}), 3, 1, 0xD5,
                  11},
        ValueCase{"cut_by_end", Records({Value(2, 5), Raw(1, 4, "\x01\x02")}), 13, 1, 0xD5, kStart},
        ValueCase{"header_cut_by_end", Records({Value(2, 5), Raw(1, 4, "")}) /*6-byte header, no data*/, 3, 7,
                  0xD5, kStart},
        ValueCase{"zero_length_records", Records({Raw(5, 0, ""), Raw(6, 0, ""), Value(2, 9)}), 3, 2, 9,
                  kStart},
        ValueCase{"huge_length", Records({Raw(5, 0xFFFFFFFF, "ab"), Value(2, 9)}), 3, 2, 0xD5, kStart},
        ValueCase{"position_past_end", kThree, 500, 1, 0xD5, kStart},
        // Left mid-record (not on the chain of records): must still end.
        ValueCase{"start_off_the_chain", kThree, 8, 9, 0xD5, kStart},
        ValueCase{"start_off_the_chain_found", kThree, 8, 3, 33, kStart},
        ValueCase{"start_before_records", kThree, 0, 9, 0xD5, kStart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaggedValue, EmptyRecordAreaEndsAtOnce) {
  MemoryStream s(Data{0xEE, 0xEE, 0xEE});
  ASSERT_TRUE(s.Seek(kStart));
  EXPECT_EQ(ReadTaggedValue(s, kStart, 1, 7), 7u);
  EXPECT_EQ(s.Position(), kStart);
}

struct StringCase {
  const char* name;
  Data file;
  uint16_t tag;
  size_t capacity;
  std::string want;  // the whole field, so stray bytes show
  uint64_t then;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class TaggedStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(TaggedStringTest, CopiesTerminatedAndLeavesThePosition) {
  const StringCase& c = GetParam();
  MemoryStream s(c.file);
  ASSERT_TRUE(s.Seek(kStart));
  std::vector<uint8_t> field(c.capacity, '#');
  ReadTaggedString(s, kStart, c.tag, field);
  EXPECT_EQ(std::string(field.begin(), field.end()), c.want);
  EXPECT_EQ(s.Position(), c.then);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, TaggedStringTest,
    ::testing::Values(
        StringCase{"fits", Records({Raw(7, 3, "abc"), Value(1, 0)}), 7, 6, "abc\0##"s, 12},
        StringCase{"exactly_capacity_cut", Records({Raw(7, 4, "abcd"), Value(1, 0)}), 7, 4, "abc\0"s, 13},
        StringCase{"longer_cut_rest_skipped", Records({Raw(7, 6, "abcdef"), Value(1, 0)}), 7, 4, "abc\0"s,
                   15},
        StringCase{"empty_record", Records({Raw(7, 0, ""), Value(1, 0)}), 7, 3, "\0##"s, 9},
        StringCase{"missing_leaves_empty", Records({Value(1, 0)}), 7, 3, "\0##"s, kStart},
        StringCase{"cut_by_end_keeps_bytes", Records({Raw(7, 8, "abc")}), 7, 6, "abc\0#\0"s, kStart},
        StringCase{"cut_by_end_at_capacity", Records({Raw(7, 8, "abc")}), 7, 3, "ab\0"s, kStart},
        StringCase{"last_record_wraps", Records({Value(1, 0), Raw(7, 2, "xy")}), 7, 4, "xy\0#"s, kStart}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaggedString, EmptyFieldIsLeftAlone) {
  MemoryStream s(Records({Raw(7, 2, "xy")}));
  ASSERT_TRUE(s.Seek(kStart));
  ReadTaggedString(s, kStart, 7, MutableBytes{});
  EXPECT_EQ(s.Position(), kStart);
}

// The indexed reader must leave every observable result of the stream walk unchanged:
// the same value or text, and the same position, lookup after lookup. Random record
// chains cover every way a chain can end (wrapping, a few bytes short of a header, a
// record cut by the end, a length reaching far past it), duplicate and missing tags,
// short value records and texts longer than their field.
TEST(TaggedRecordReader, GivesTheResultsAndPositionsOfTheStreamWalk) {
  std::mt19937 rng(516);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    Data file = {0xEE, 0xEE, 0xEE};
    const uint32_t records = pick(10);
    for (uint32_t r = 0; r < records; ++r) {
      const uint16_t tag = static_cast<uint16_t>(1 + pick(5));
      const uint32_t kind = pick(10);
      if (kind < 5) {
        const Data v = Value(tag, rng());
        file.insert(file.end(), v.begin(), v.end());
      } else {
        std::string text(pick(9), 'a');
        for (auto& c : text) c = static_cast<char>('a' + pick(26));
        // Now and then a length that the data does not match: the record then reaches
        // into the next ones or past the end of the file.
        const uint32_t length =
            kind == 9 ? (pick(2) ? 0xFFFFFFF0u : pick(40)) : static_cast<uint32_t>(text.size());
        const Data d = Raw(tag, length, text);
        file.insert(file.end(), d.begin(), d.end());
      }
    }
    for (uint32_t tail = pick(3) == 0 ? pick(7) : 0; tail > 0; --tail)
      file.push_back(static_cast<uint8_t>(rng()));

    MemoryStream stream(file);
    ASSERT_TRUE(stream.Seek(kStart));
    TaggedRecordReader reader(file, kStart);
    for (int lookup = 0; lookup < 25; ++lookup) {
      const uint16_t tag = static_cast<uint16_t>(1 + pick(6));
      SCOPED_TRACE(::testing::Message() << "round " << round << ", lookup " << lookup << ", tag " << tag);
      if (pick(2)) {
        EXPECT_EQ(reader.ReadValue(tag, 0xD5), ReadTaggedValue(stream, kStart, tag, 0xD5));
      } else {
        const size_t capacity = 1 + pick(8);
        std::vector<uint8_t> want(capacity, '#'), got(capacity, '#');
        ReadTaggedString(stream, kStart, tag, want);
        reader.ReadString(tag, got);
        EXPECT_EQ(got, want);
      }
      ASSERT_EQ(reader.Position(), stream.Position());
    }
  }
}

TEST(TaggedRecordReader, EmptyRecordAreaAndEmptyField) {
  const Data prefix_only = {0xEE, 0xEE, 0xEE};
  TaggedRecordReader reader(prefix_only, kStart);
  EXPECT_EQ(reader.ReadValue(1, 7), 7u);
  EXPECT_EQ(reader.Position(), kStart);
  std::vector<uint8_t> field(3, '#');
  reader.ReadString(1, field);
  EXPECT_EQ(field, (std::vector<uint8_t>{0, '#', '#'}));
  reader.ReadString(1, MutableBytes{});
  EXPECT_EQ(reader.Position(), kStart);
}

}  // namespace
}  // namespace zi516
