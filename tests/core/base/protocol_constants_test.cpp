#include "core/base/protocol_constants.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zi516 {
namespace {

// The status addend and the package key are the build settings ZI516_STATUS_ADDEND and
// ZI516_PACKAGE_KEY (the build passes them to this test as written in the cache).
TEST(FirmwareConstants, AreTheBuildSettings) {
  EXPECT_EQ(kStatusAddend, uint32_t{ZI516_TEST_STATUS_ADDEND});
  std::istringstream key(ZI516_TEST_PACKAGE_KEY);
  for (size_t i = 0; i < kPackageKey.size(); ++i) {
    unsigned byte = 0x100;
    key >> std::hex >> byte;
    EXPECT_EQ(kPackageKey[i], byte) << "key byte " << i;
  }
  std::string rest;
  EXPECT_FALSE(key >> rest) << "more than 7 key bytes: " << rest;
}

}  // namespace
}  // namespace zi516
