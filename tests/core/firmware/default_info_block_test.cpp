#include "core/firmware/default_info_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io/stream.h"

namespace zi516 {
namespace {

// The compiled-in table must be the release's file byte for byte (the build generates it;
// this catches a stale or mangled conversion).
TEST(DefaultInfoBlockTest, MatchesTheReleaseFile) {
  std::vector<uint8_t> file;
  ASSERT_TRUE(
      ReadWholeFile(std::string(ZI516_SOURCE_DIR) + "/firmware-release/default-info-block.bin", file));
  ASSERT_EQ(file.size(), kInfoBlockSize);
  const auto block = DefaultInfoBlock();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin()));
}

}  // namespace
}  // namespace zi516
