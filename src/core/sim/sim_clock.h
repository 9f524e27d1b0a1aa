#pragma once
// The clock that paces the simulated instrument. Demos use the steady clock and run in
// real time; tests use the manual clock and move time on themselves, so nothing waits.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zi516::sim {

class SimClock {
 public:
  virtual ~SimClock() = default;

  // Milliseconds, 32-bit and wrapping like TickCount(); compare only through differences.
  virtual uint32_t NowMs() = 0;

  // True when time passes by itself (the instrument may sleep in real time until its next
  // deadline); false when time moves only through Advance (the instrument sleeps until a
  // listener wakes it).
  virtual bool RunsByItself() const = 0;

  // Registers `wake`, called (from the thread that moves the time) after each change of a
  // manual clock. Returns an id for RemoveListener. Clocks that run by themselves never call it.
  int AddListener(std::function<void()> wake);
  void RemoveListener(int id);

 protected:
  void NotifyListeners();

 private:
  std::mutex listenersMutex_;
  std::map<int, std::function<void()>> listeners_;
  int nextId_ = 1;
};

// Real time: TickCount().
class SteadySimClock final : public SimClock {
 public:
  uint32_t NowMs() override;
  bool RunsByItself() const override { return true; }
};

// Time that moves only when told to; starts at `start`.
class ManualSimClock final : public SimClock {
 public:
  explicit ManualSimClock(uint32_t start = 0) : now_(start) {}
  uint32_t NowMs() override { return now_.load(std::memory_order_acquire); }
  bool RunsByItself() const override { return false; }

  // Moves the time on by `ms` (wrapping at 2^32) and wakes the listeners.
  void Advance(uint32_t ms);

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace zi516::sim
