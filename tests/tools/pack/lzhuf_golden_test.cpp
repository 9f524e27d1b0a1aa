// The release tool's encoder against the streams of the published 1988 encoder
// (tests/data/lzhuf-golden): from the same bytes it must write the same code bits, and
// what it writes must expand back with the program's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "lzhuf_encoder.h"
#include "support/lzhuf_expand.h"

namespace zi516::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kLeadingBlock = 10;  // free bytes; ours are zeros, the golden ones are not

Bytes Load(const std::string& file) {
  Bytes data;
  EXPECT_TRUE(ReadWholeFile((fs::path(ZI516_SOURCE_DIR) / "tests/data/lzhuf-golden" / file).string(), data))
      << file;
  return data;
}

class LzhufGoldenEncoderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LzhufGoldenEncoderTest, WritesThePublishedCodeBitsAndExpandsBack) {
  const std::string name = GetParam();
  const Bytes plain = Load(name + ".bin");
  const Bytes golden = Load(name + ".lzh");
  ASSERT_GE(golden.size(), kLeadingBlock);

  const Bytes ours = LzhufCompress(plain);
  ASSERT_GE(ours.size(), kLeadingBlock);
  EXPECT_TRUE(std::all_of(ours.begin(), ours.begin() + kLeadingBlock, [](uint8_t b) { return b == 0; }));
  const Bytes ours_rest(ours.begin() + kLeadingBlock, ours.end());
  const Bytes golden_rest(golden.begin() + kLeadingBlock, golden.end());
  EXPECT_EQ(ours_rest.size(), golden_rest.size());
  const auto diff = std::mismatch(ours_rest.begin(), ours_rest.end(), golden_rest.begin(), golden_rest.end());
  EXPECT_TRUE(diff.first == ours_rest.end() && diff.second == golden_rest.end())
      << "first difference at stream offset " << (kLeadingBlock + (diff.first - ours_rest.begin()));

  const auto expanded = testing_support::ExpandLzhuf(ours);
  ASSERT_TRUE(expanded.ok);
  EXPECT_TRUE(expanded.data == plain) << "our stream does not expand to the original bytes";
}

INSTANTIATE_TEST_SUITE_P(Streams, LzhufGoldenEncoderTest,
                         ::testing::Values("leading_spaces", "word_text", "gradient_bmp", "random_bytes",
                                           "far_runs", "high_bytes"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zi516::pack
