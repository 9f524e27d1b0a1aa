// Streams made by the published 1988 encoder (tests/data/lzhuf-golden) must expand to
// exactly the bytes they were made from. Unlike round trips through our own encoder, this
// catches a change made alike in both coders (tree rebuild threshold, halving, tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "support/lzhuf_expand.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path GoldenDir() { return fs::path(ZI516_SOURCE_DIR) / "tests/data/lzhuf-golden"; }

Bytes Load(const std::string& file) {
  Bytes data;
  EXPECT_TRUE(ReadWholeFile((GoldenDir() / file).string(), data)) << file;
  return data;
}

using testing_support::LzhufExpansion;

LzhufExpansion Expand(const Bytes& packed, bool fail_fast) {
  LzhufExpansion e = testing_support::ExpandLzhuf(packed, fail_fast);
  EXPECT_FALSE(e.write_failed);
  return e;
}

// The offset of the first difference, or -1: a failure prints that, not 200 KB.
std::ptrdiff_t FirstDifference(const Bytes& a, const Bytes& b) {
  const auto diff = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return diff.first == a.end() && diff.second == b.end() ? -1 : diff.first - a.begin();
}

class LzhufGoldenTest : public ::testing::TestWithParam<const char*> {};

// With FailFast too: a whole stream never needs a bit past its last byte.
TEST_P(LzhufGoldenTest, ExpandsToTheOriginalBytes) {
  const std::string name = GetParam();
  const Bytes packed = Load(name + ".lzh");
  const Bytes plain = Load(name + ".bin");
  ASSERT_GE(packed.size(), 14u);

  for (bool fail_fast : {false, true}) {
    SCOPED_TRACE(fail_fast ? "FailFast" : "default");
    const LzhufExpansion e = Expand(packed, fail_fast);
    EXPECT_TRUE(e.ok);
    EXPECT_FALSE(e.ended_early);
    EXPECT_EQ(e.expanded_size, plain.size());
    EXPECT_FLOAT_EQ(e.ratio, static_cast<float>(static_cast<double>(packed.size()) / plain.size()));
    EXPECT_EQ(FirstDifference(e.data, plain), -1);
  }
}

// Cut short, a stream still yields its declared size by default (zero bits for the rest);
// with FailFast it fails as soon as a step runs past the end, having written only the
// original bytes before that step.
TEST_P(LzhufGoldenTest, CutStreamFailsOnlyWithFailFast) {
  const std::string name = GetParam();
  const Bytes packed = Load(name + ".lzh");
  const Bytes plain = Load(name + ".bin");
  const size_t code = packed.size() - 14;
  for (size_t keep : {size_t{0}, size_t{1}, code / 3, code / 2, code - 2, code - 1}) {
    SCOPED_TRACE("code bytes kept: " + std::to_string(keep));
    const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(14 + keep));

    const LzhufExpansion lenient = Expand(cut, false);
    EXPECT_TRUE(lenient.ok);
    EXPECT_FALSE(lenient.ended_early);
    EXPECT_EQ(lenient.data.size(), plain.size());

    const LzhufExpansion strict = Expand(cut, true);
    EXPECT_FALSE(strict.ok);
    EXPECT_TRUE(strict.ended_early);
    EXPECT_EQ(strict.expanded_size, plain.size());
    const auto n = static_cast<std::ptrdiff_t>(strict.data.size());
    ASSERT_LT(strict.data.size(), plain.size());
    const Bytes original(plain.begin(), plain.begin() + n);
    EXPECT_EQ(FirstDifference(strict.data, original), -1);
    ASSERT_EQ(lenient.data.size(), plain.size());
    EXPECT_EQ(FirstDifference(Bytes(lenient.data.begin(), lenient.data.begin() + n), original), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, LzhufGoldenTest,
                         ::testing::Values("leading_spaces", "word_text", "gradient_bmp", "random_bytes",
                                           "far_runs", "high_bytes"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zi516
