// Streams made by the published 1988 encoder (tests/data/lzhuf-golden) must expand to
// exactly the bytes they were made from. Unlike round trips through our own encoder, this
// catches a change made alike in both coders (tree rebuild threshold, halving, tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"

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

class LzhufGoldenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LzhufGoldenTest, ExpandsToTheOriginalBytes) {
  const std::string name = GetParam();
  const Bytes packed = Load(name + ".lzh");
  const Bytes plain = Load(name + ".bin");
  ASSERT_GE(packed.size(), 14u);

  LzhufDecoder d;
  LzhufInit(d);
  d.Source = std::make_unique<MemoryStream>(packed);
  auto sink = std::make_unique<MemoryStream>();
  MemoryStream* out = sink.get();
  d.Sink = std::move(sink);
  ASSERT_TRUE(LzhufDecode(d));
  EXPECT_FALSE(d.WriteFailed);
  EXPECT_EQ(d.ExpandedSize, plain.size());
  EXPECT_FLOAT_EQ(d.Ratio, static_cast<float>(static_cast<double>(packed.size()) / plain.size()));
  ASSERT_EQ(out->Data().size(), plain.size());
  // Compared without printing 200 KB on a failure: the first differing offset is enough.
  const auto diff = std::mismatch(plain.begin(), plain.end(), out->Data().begin());
  EXPECT_EQ(diff.first, plain.end()) << "first difference at offset " << (diff.first - plain.begin());
  LzhufRelease(d);
}

INSTANTIATE_TEST_SUITE_P(Streams, LzhufGoldenTest,
                         ::testing::Values("leading_spaces", "word_text", "gradient_bmp", "random_bytes",
                                           "far_runs", "high_bytes"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zi516
