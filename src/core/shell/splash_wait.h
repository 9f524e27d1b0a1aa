#pragma once
#include <cstdint>

#include "core/base/tick.h"

namespace zi516 {

// The splash stays on screen at least this long after it was first shown.
inline constexpr uint32_t kSplashMinimumMs = 2000;

// True once the splash shown at `shownTick` may go. Unsigned tick arithmetic, so a wrap
// of the tick between the two readings neither ends the wait early nor prolongs it.
constexpr bool SplashWaitOver(uint32_t nowTick, uint32_t shownTick) {
  return TickElapsed(nowTick, shownTick, kSplashMinimumMs);
}

}  // namespace zi516
