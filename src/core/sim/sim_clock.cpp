#include "core/sim/sim_clock.h"

#include <vector>

#include "core/base/tick.h"

namespace zi516::sim {

int SimClock::AddListener(std::function<void()> wake) {
  std::lock_guard lock(listenersMutex_);
  int id = nextId_++;
  listeners_.emplace(id, std::move(wake));
  return id;
}

void SimClock::RemoveListener(int id) {
  std::lock_guard lock(listenersMutex_);
  listeners_.erase(id);
}

void SimClock::NotifyListeners() {
  // Called under the listener lock so that a listener removed by RemoveListener is never
  // called afterwards; listeners only signal and never call back into the clock's lock.
  std::lock_guard lock(listenersMutex_);
  for (auto& [id, wake] : listeners_) wake();
}

uint32_t SteadySimClock::NowMs() { return TickCount(); }

void ManualSimClock::Advance(uint32_t ms) {
  now_.fetch_add(ms, std::memory_order_acq_rel);
  NotifyListeners();
}

}  // namespace zi516::sim
