/*
 * Reads the steady clock in milliseconds; the cast to uint32_t keeps only the low 32 bits.
 */
#include "core/base/tick.h"

#include <chrono>

namespace zi516 {

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace zi516
