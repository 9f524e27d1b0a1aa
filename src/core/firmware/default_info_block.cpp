#include "core/firmware/default_info_block.h"

namespace zi516 {
namespace {

// Generated at configure time from the release's default-info-block.bin.
constexpr uint8_t kDefaultInfoBlock[] = {
#include "default_info_block_data.inc"
};
static_assert(sizeof(kDefaultInfoBlock) == kInfoBlockSize,
              "default-info-block.bin must hold exactly 2048 bytes");

}  // namespace

std::span<const uint8_t, kInfoBlockSize> DefaultInfoBlock() {
  return std::span<const uint8_t, kInfoBlockSize>(kDefaultInfoBlock, kInfoBlockSize);
}

}  // namespace zi516
