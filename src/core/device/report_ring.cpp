#include "core/device/report_ring.h"

namespace zi516 {

uint32_t ReportRing::HeldCount() const {
  uint32_t n = 0;
  for (const auto& h : held_) n += h.load(std::memory_order_relaxed) != 0;
  return n;
}

}  // namespace zi516
