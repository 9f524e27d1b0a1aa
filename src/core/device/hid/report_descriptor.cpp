#include "core/device/hid/report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zi516 {
namespace {

// Short-item tags (bits 7..2 of the prefix byte, with the type in bits 3..2).
constexpr uint8_t kTagInput = 0x80;       // main
constexpr uint8_t kTagReportSize = 0x74;  // global
constexpr uint8_t kTagReportId = 0x84;    // global
constexpr uint8_t kTagReportCount = 0x94; // global
constexpr uint8_t kTagPush = 0xA4;        // global
constexpr uint8_t kTagPop = 0xB4;         // global
constexpr uint8_t kLongItemPrefix = 0xFE;
constexpr size_t kMaxPushDepth = 32;
constexpr uint64_t kMaxReportBits = 65534ull * 8;  // the length with its ID byte must fit in 16 bits

struct Globals {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

}  // namespace

std::optional<InputReportInfo> ParseInputReportInfo(std::span<const uint8_t> d) {
  Globals g;
  std::vector<Globals> stack;
  std::map<uint32_t, uint64_t> inputBits;  // per report ID
  bool usesIds = false;

  size_t i = 0;
  while (i < d.size()) {
    const uint8_t prefix = d[i];
    if (prefix == kLongItemPrefix) {
      // Long item: size byte, tag byte, then data. No long items are defined; skip it.
      if (d.size() - i < 3) return std::nullopt;
      const size_t size = d[i + 1];
      if (d.size() - i - 3 < size) return std::nullopt;
      i += 3 + size;
      continue;
    }
    static constexpr size_t kSizes[4] = {0, 1, 2, 4};
    const size_t size = kSizes[prefix & 0x03];
    if (d.size() - i - 1 < size) return std::nullopt;
    uint32_t value = 0;
    for (size_t k = 0; k < size; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
    i += 1 + size;

    switch (prefix & 0xFC) {
      case kTagReportSize: g.reportSize = value; break;
      case kTagReportCount: g.reportCount = value; break;
      case kTagReportId:
        g.reportId = value;
        usesIds = true;
        break;
      case kTagPush:
        if (stack.size() >= kMaxPushDepth) return std::nullopt;
        stack.push_back(g);
        break;
      case kTagPop:
        if (stack.empty()) return std::nullopt;
        g = stack.back();
        stack.pop_back();
        break;
      case kTagInput: {
        uint64_t& bits = inputBits[g.reportId];
        bits += static_cast<uint64_t>(g.reportSize) * g.reportCount;
        if (bits > kMaxReportBits) return std::nullopt;
        break;
      }
      default: break;  // local items, other main and global items do not change the length
    }
  }

  InputReportInfo info;
  info.usesReportIds = usesIds;
  uint64_t largest = 0;
  for (const auto& [id, bits] : inputBits) largest = std::max(largest, (bits + 7) / 8);
  if (!inputBits.empty()) info.inputReportLength = static_cast<uint16_t>(largest + 1);
  return info;
}

}  // namespace zi516
