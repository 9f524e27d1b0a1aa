#include "core/shell/splash_wait.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zi516 {
namespace {

struct SplashCase {
  uint32_t shown, now;
  bool over;
};

TEST(SplashWait, AtLeastTwoSecondsAcrossTickWrap) {
  const SplashCase cases[] = {
      {5000, 5000, false},
      {5000, 6999, false},
      {5000, 7000, true},
      {5000, 90000, true},         // start-up slower than the splash: no extra wait
      {0xFFFFFC18u, 0x000003E7u, false},  // wrapped, 1999 ms
      {0xFFFFFC18u, 0x000003E8u, true},   // wrapped, exactly 2000 ms
      {0xFFFFFFFFu, 0x00000000u, false},  // wrapped, 1 ms: a signed or widened compare would end at once
      {0xFFFFFFFFu, 0x000007CFu, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplashWaitOver(c.now, c.shown), c.over) << std::hex << c.shown << " -> " << c.now;
  }
}

}  // namespace
}  // namespace zi516
