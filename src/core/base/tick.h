#pragma once
#include <cstdint>

namespace zi516 {

// Milliseconds from a monotonic clock, cut to 32 bits like the instrument's own tick.
// It wraps after about 49.7 days; compare ticks only through TickDiff.
uint32_t TickCount();

// now - start in unsigned 32-bit arithmetic: correct across one wrap of the tick.
constexpr uint32_t TickDiff(uint32_t now, uint32_t start) { return now - start; }

// True once at least `ms` milliseconds lie between start and now.
constexpr bool TickElapsed(uint32_t now, uint32_t start, uint32_t ms) { return TickDiff(now, start) >= ms; }

}  // namespace zi516
