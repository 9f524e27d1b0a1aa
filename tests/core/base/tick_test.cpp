/*
 * Tests that tick deadlines still work when the 32-bit tick wraps, and that the little-endian byte
 * readers and writers refuse any access past the end of their buffer.
 */
#include "core/base/tick.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/base/bytes.h"

namespace zi516 {
namespace {

// One deadline case: whether `ms` have passed from `start` to `now`.
struct TickCase {
  uint32_t start, now, ms;
  bool elapsed;
};

// The difference now minus start is taken as unsigned, so across a wrap 0xFFFFFF00 to 0x6D0 is
// 0x100 + 0x6D0 = 2000 ms. A wait of 0 counts as already elapsed.
TEST(Tick, ElapsedUsesUnsignedDifferenceAcrossWrap) {
  const TickCase cases[] = {
      {1000, 2999, 2000, false},
      {1000, 3000, 2000, true},
      {0xFFFFFF00u, 0x000006D0u, 2000, true},   // wrapped: 0x100 + 0x6D0 = 2000
      {0xFFFFFF00u, 0x000006CFu, 2000, false},  // wrapped, one short
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TickElapsed(c.now, c.start, c.ms), c.elapsed) << c.start << " -> " << c.now;
  }
}

TEST(Bytes, LittleEndianReadsStayInBounds) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  EXPECT_EQ(read_u16le(data, 0), 0x0201);
  EXPECT_EQ(read_u32le(data, 1), 0x05040302u);
  // A 4-byte read at offset 2 would need bytes 2 to 5 of a 5-byte buffer, so it returns an empty
  // optional.
  EXPECT_FALSE(read_u32le(data, 2).has_value());
  EXPECT_FALSE(read_u16le(data, 4).has_value());
  EXPECT_FALSE(read_u8(data, 5).has_value());
  // A SIZE_MAX offset must be refused even though offset plus width would overflow.
  EXPECT_FALSE(read_u32le(data, SIZE_MAX).has_value());
  uint8_t out[3] = {};
  // A 4-byte write into 3 bytes fails.
  EXPECT_FALSE(write_u32le(out, 0, 1));
  EXPECT_TRUE(write_u16le(out, 1, 0xBEEF));
  EXPECT_EQ(out[1], 0xEF);
  EXPECT_EQ(out[2], 0xBE);
}

}  // namespace
}  // namespace zi516
