// The optimised decoder against a plain one (tests/support/lzhuf_reference.h) on input of
// every kind: random code bits reach arbitrary trees (deep ones, moves at every level,
// rebuilds) and matches at every distance, which streams of an encoder seldom do.
#include "support/lzhuf_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "support/lzhuf_expand.h"

namespace zi516 {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stream(uint32_t size, const Bytes& code) {
  Bytes s(10, 0x5a);
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<uint8_t>(size >> (8 * k)));
  s.insert(s.end(), code.begin(), code.end());
  return s;
}

void ExpectSameAsReference(const Bytes& stream) {
  testing_support::LzhufReference reference;
  Bytes expected;
  reference.Expand(stream, expected);
  const auto expanded = testing_support::ExpandLzhuf(stream);
  EXPECT_EQ(expanded.ok, stream.size() >= 14);
  const Bytes& got = expanded.data;
  ASSERT_EQ(got.size(), expected.size());
  const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
  EXPECT_EQ(diff.first, got.end()) << "first difference at offset " << (diff.first - got.begin());
}

TEST(LzhufReference, RandomCodeBits) {
  std::mt19937 rng(516);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Bytes code(rng() % 30000);
    // Some rounds draw bits with a strong bias: long runs of one branch make deep,
    // lopsided trees and frequent rebuilds.
    const unsigned bias = round % 4;
    for (auto& b : code) {
      b = static_cast<uint8_t>(rng());
      if (bias == 1) b &= static_cast<uint8_t>(rng());
      if (bias == 2) b |= static_cast<uint8_t>(rng());
    }
    ExpectSameAsReference(Stream(1 + rng() % 200000, code));
  }
}

TEST(LzhufReference, ConstantCodeBits) {
  // All zeros or all ones: the same path again and again, the root reaching its limit
  // many times over.
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xff}, uint8_t{0x55}}) {
    SCOPED_TRACE(static_cast<int>(fill));
    ExpectSameAsReference(Stream(400000, Bytes(60000, fill)));
  }
}

TEST(LzhufReference, DamagedGoldenStreams) {
  // Real streams with bytes changed part way: a tree built from real data, then arbitrary.
  const std::filesystem::path dir = std::filesystem::path(ZI516_SOURCE_DIR) / "tests/data/lzhuf-golden";
  std::mt19937 rng(7);
  for (const char* name : {"word_text", "gradient_bmp", "far_runs"}) {
    SCOPED_TRACE(name);
    Bytes packed;
    ASSERT_TRUE(ReadWholeFile((dir / (std::string(name) + ".lzh")).string(), packed));
    ExpectSameAsReference(packed);
    for (size_t at = packed.size() / 4; at < packed.size(); at += packed.size() / 4) packed[at] ^= 0xa5;
    for (int k = 0; k < 20; ++k) packed[14 + rng() % (packed.size() - 14)] = static_cast<uint8_t>(rng());
    ExpectSameAsReference(packed);
  }
}

}  // namespace
}  // namespace zi516
