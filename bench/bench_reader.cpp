// The reader's idle cost and its promptness, against the simulated instrument (whose read
// blocks like a real one): the share of a core an idle reader uses, the time from a
// report's arrival to its post while the reader waits in a read, and how long Stop takes.
// Goals: idle under 0.3 % of a core, arrival well under a millisecond, stop within 100 ms.
// bench/idle_cpu.sh measures the same idle cost on the whole programs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/device/framing.h"
#include "core/device/instrument_match.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/sim/sim_backend.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A plugged simulated instrument that sends nothing by itself, opened as the program does.
struct IdleInstrument {
  IdleInstrument() {
    backend.Instrument().Plug();
    const auto devices = backend.Enumerate();
    if (const HidDeviceInfo* info = FindInstrument(devices)) device = backend.Open(*info);
  }
  sim::SimBackend backend{std::make_shared<sim::SteadySimClock>()};
  std::unique_ptr<HidDevice> device;
  std::unique_ptr<ReportRing> ring = std::make_unique<ReportRing>();
  std::unique_ptr<MessageAssembler> reply = std::make_unique<MessageAssembler>();
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Share of one core the whole process uses while a reader waits for reports that do not
// come, over one second per iteration.
void BM_IdleReaderCpu(benchmark::State& state) {
  IdleInstrument sim;
  if (!sim.device) return state.SkipWithError("no simulated instrument");
  TDevInThread reader(*sim.device, *sim.ring, *sim.reply, nullptr);
  std::this_thread::sleep_for(100ms);  // past the start
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(1s);
    cpu += ProcessCpuSeconds() - c0;
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["cpu_%_of_a_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleReaderCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From a report's arrival to its post, while the reader is somewhere in its wait.
void BM_ArrivalToPost(benchmark::State& state) {
  IdleInstrument sim;
  if (!sim.device) return state.SkipWithError("no simulated instrument");
  std::mutex m;
  std::condition_variable cv;
  Clock::time_point postedAt;
  uint32_t posted = 0;
  TDevInThread reader(*sim.device, *sim.ring, *sim.reply, [&](uint32_t slot) {
    {
      std::lock_guard lock(m);
      postedAt = Clock::now();
      ++posted;
    }
    cv.notify_one();
    sim.ring->Release(slot);
    return true;
  });
  uint32_t sent = 0;
  for (auto _ : state) {
    // Land at different points of the reader's read timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + (sent * 7) % TDevInThread::kReadPollMs));
    const auto t0 = Clock::now();
    sim.backend.Instrument().EmitBurst(1, sent++);
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, 5s, [&] { return posted == sent; })) return state.SkipWithError("no post");
    state.SetIterationTime(std::chrono::duration<double>(postedAt - t0).count());
  }
}
BENCHMARK(BM_ArrivalToPost)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);

// Stop() of a reader that waits in a read.
void BM_StopIdleReader(benchmark::State& state) {
  IdleInstrument sim;
  if (!sim.device) return state.SkipWithError("no simulated instrument");
  uint32_t round = 0;
  for (auto _ : state) {
    TDevInThread reader(*sim.device, *sim.ring, *sim.reply, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + (round++ * 7) % TDevInThread::kReadPollMs));
    const auto t0 = Clock::now();
    reader.Stop();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_StopIdleReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace
}  // namespace zi516

BENCHMARK_MAIN();
