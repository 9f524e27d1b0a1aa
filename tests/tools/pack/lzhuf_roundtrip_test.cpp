#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lzhuf_encoder.h"
#include "support/lzhuf_expand.h"

namespace zi516::pack {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Heavily skewed bytes (a few values dominate) with short repeats: many symbols, so the
// adaptive tree's root reaches its limit and is rebuilt many times.
Bytes Skewed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::geometric_distribution<int> geo(0.3);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(std::min(geo(rng), 255));
  return b;
}

Bytes Prose(size_t n) {
  static const char* words[] = {"remote ", "carrier ", "38kHz ", "NEC ", "code ",
                                "the ",    "signal ",  "of ",    "a ",   "test\n"};
  std::mt19937 rng(7);
  Bytes b;
  while (b.size() < n) {
    const std::string w = words[rng() % 10];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

Bytes Binary(size_t n) {
  // Every byte value, sawtooth ramps of varying period and an embedded table of words.
  Bytes b;
  for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
  for (size_t i = 0; b.size() < n; ++i) {
    b.push_back(static_cast<uint8_t>((i * i) >> 3));
    if (i % 97 == 0) {
      for (int k = 0; k < 16; ++k) b.push_back(static_cast<uint8_t>(0xc0 + k));
    }
  }
  b.resize(n);
  return b;
}

Bytes Spaces(size_t n, const std::string& tail = "") {
  Bytes b(n, ' ');
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

Bytes Period(size_t n, size_t period) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % period * 37 + 1);
  return b;
}

struct Case {
  std::string name;
  Bytes data;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"empty", {}});
  c.push_back({"one byte", {0x5a}});
  c.push_back({"one space", Text(" ")});
  c.push_back({"two bytes", {0x00, 0xff}});
  c.push_back({"text", Text("The quick brown fox jumps over the lazy dog. The quick brown fox.")});
  c.push_back({"spaces reaching back into the initial ring", Spaces(5000)});
  c.push_back({"spaces then text", Spaces(61, "x")});
  c.push_back({"random 1", Random(1, 1)});
  c.push_back({"random 59", Random(59, 2)});
  c.push_back({"random 60", Random(60, 3)});
  c.push_back({"random 61", Random(61, 4)});
  c.push_back({"random 4095", Random(4095, 5)});
  c.push_back({"random 4096", Random(4096, 6)});
  c.push_back({"random 4097", Random(4097, 7)});
  c.push_back({"random 100000", Random(100000, 8)});
  c.push_back({"zeros 300000", Bytes(300000, 0)});
  c.push_back({"period 1", Period(1000, 1)});
  c.push_back({"period 4095 (matches at the far end of the ring)", Period(20000, 4095)});
  c.push_back({"period 4097 (just beyond the ring)", Period(20000, 4097)});
  c.push_back({"period 61", Period(20000, 61)});
  // Matches at each short distance, and on both sides of 8, 16 and 60 (the longest
  // match), where the decoder copies differently.
  for (size_t period : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 59, 60}) {
    c.push_back({"period " + std::to_string(period) + " with a random lead", Random(100, 10 + period)});
    const Bytes repeated = Period(3000, period);
    c.back().data.insert(c.back().data.end(), repeated.begin(), repeated.end());
  }
  c.push_back({"prose 200000", Prose(200000)});
  c.push_back({"binary 150000", Binary(150000)});
  c.push_back({"skewed 700000 (tree rebuilds)", Skewed(700000, 9)});
  return c;
}

TEST(LzhufRoundTrip, ExpandsToExactlyTheInput) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = LzhufCompress(c.data);
    ASSERT_GE(packed.size(), 14u);
    const auto e = testing_support::ExpandLzhuf(packed);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.expanded_size, c.data.size());
    ASSERT_EQ(e.data.size(), c.data.size());
    EXPECT_TRUE(e.data == c.data);
    if (!c.data.empty()) {
      EXPECT_FLOAT_EQ(e.ratio, static_cast<float>(packed.size()) / c.data.size());
    } else {
      EXPECT_FLOAT_EQ(e.ratio, 1.0f);
    }
  }
}

TEST(LzhufCompress, HeaderIsTenZerosAndTheSize) {
  const struct {
    size_t size;
    Bytes size_field;
  } cases[] = {
      {0, {0, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {0x1234, {0x34, 0x12, 0, 0}}, {0x10203, {0x03, 0x02, 0x01, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const Bytes packed = LzhufCompress(Bytes(c.size, 'q'));
    ASSERT_GE(packed.size(), 14u);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 10), Bytes(10, 0));
    EXPECT_EQ(Bytes(packed.begin() + 10, packed.begin() + 14), c.size_field);
  }
  EXPECT_EQ(LzhufCompress({}).size(), 14u);
}

// Code bits the decoder's own tests work out by hand from the starting tree.
TEST(LzhufCompress, MatchesHandWorkedCode) {
  const struct {
    const char* name;
    Bytes input;
    Bytes code;
  } cases[] = {
      {"literal", Text("A"), {0xe6, 0x80}},
      {"two literals", Text("AA"), {0xe6, 0xe2, 0x80}},
      {"literal then an overlapping match", Text("AAAA"), {0xe6, 0xc6, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = LzhufCompress(c.input);
    ASSERT_GE(packed.size(), 14u);
    EXPECT_EQ(Bytes(packed.begin() + 14, packed.end()), c.code);
  }
}

TEST(LzhufCompress, CompressesRepetitiveDataWell) {
  // 5000 spaces: the first match already reaches back into the spaces the ring starts
  // with, and the rest are longest matches; random data stays near its size.
  EXPECT_LT(LzhufCompress(Spaces(5000)).size(), 14u + 5000 / 60 * 2 + 8);
  const Bytes noise = Random(50000, 11);
  const size_t packed = LzhufCompress(noise).size();
  EXPECT_GT(packed, noise.size());
  EXPECT_LT(packed, noise.size() + noise.size() / 8);
}

TEST(LzhufRoundTrip, DamagedStreamStillGivesTheDeclaredSize) {
  Bytes packed = LzhufCompress(Prose(20000));
  for (size_t i = 20; i < packed.size(); i += 37) packed[i] ^= 0x5a;
  const auto e = testing_support::ExpandLzhuf(packed);
  EXPECT_TRUE(e.ok);
  // Exactly the declared size, even where the damage makes a last match run past it.
  EXPECT_EQ(e.data.size(), 20000u);
  EXPECT_NE(e.data, Prose(20000));
}

}  // namespace
}  // namespace zi516::pack
