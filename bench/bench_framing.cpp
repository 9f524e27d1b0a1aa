// Throughput of the inbound path: the assembler alone, and the whole road of a report
// from the (simulated) instrument through the reader thread and the ring to a consumer
// thread that assembles it as the main window does.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/bytes.h"
#include "core/device/framing.h"
#include "core/device/instrument_match.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/sim/sim_backend.h"

namespace zi516 {
namespace {

using Body = std::array<uint8_t, kReportBodySize>;

// Lays out one inbound message as report bodies: the first body holds the two sync words, the
// payload length, the payload's byte sum and the type at byte offsets 0, 4, 8, 12 and 16, and the
// payload follows at 64 bytes a body; for 10000 bytes that is 1 + (10000 + 63) / 64 = 158 bodies.
std::vector<Body> InboundFrame(uint32_t type, size_t length) {
  std::vector<uint8_t> payload(length);
  for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 13 + 7);
  std::vector<Body> out(1 + (length + 63) / 64);
  write_u32le(out[0], 0, kInboundSync0);
  write_u32le(out[0], 4, kInboundSync1);
  write_u32le(out[0], 8, static_cast<uint32_t>(length));
  write_u32le(out[0], 12, ByteSum(payload));
  write_u32le(out[0], 16, type);
  for (size_t i = 0; i < length; ++i) out[1 + i / 64][i % 64] = payload[i];
  return out;
}

// Reports per second through AssembleReport, for messages of the given payload length.
void BM_AssembleReport(benchmark::State& state) {
  const auto frame = InboundFrame(MessageType::kWaveform, static_cast<size_t>(state.range(0)));
  auto a = std::make_unique<MessageAssembler>();
  uint64_t completed = 0;
  for (auto _ : state) {
    for (const auto& b : frame) AssembleReport(*a, b);
    // Each pass feeds exactly one message, so exactly one completion is expected a pass;
    // ClearComplete lets the next pass start a fresh message.
    completed += a->IsComplete();
    a->ClearComplete();
  }
  if (completed != static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("a message did not complete");
  // Items are report bodies, not messages, so the rate is comparable across payload lengths.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
  state.counters["reports/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * frame.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleReport)->Arg(48)->Arg(10000)->Arg(200000);

// The UI thread's side: posted slots arrive through a locked queue, as events do.
class Consumer {
 public:
  // thread_ is the last member, so the ring reference, assembler, mutex, condition variables and
  // queue are all built before Run starts on it.
  explicit Consumer(ReportRing& ring) : ring_(ring), thread_([this] { Run(); }) {}
  // Run returns only once the queue is empty as well as stopped, so slots already posted are still
  // assembled and released before the join.
  ~Consumer() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  // The callback runs on the reader thread for each filled slot; it queues the slot and always
  // reports it as taken.
  TDevInThread::PostReport Poster() {
    return [this](uint32_t slot) {
      {
        std::lock_guard lock(m_);
        q_.push_back(slot);
      }
      cv_.notify_one();
      return true;
    };
  }
  // n is a running total, because consumed_ is never reset between benchmark iterations.
  void WaitForCount(uint64_t n) {
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return consumed_ >= n; });
  }

 private:
  void Run() {
    std::deque<uint32_t> batch;
    for (;;) {
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stop_ || !q_.empty(); });
        if (stop_ && q_.empty()) return;
        // Swapping out the whole queue lets assembly run without holding m_, so the reader can
        // keep posting meanwhile.
        batch.swap(q_);
      }
      for (uint32_t slot : batch) {
        AssembleReport(*inbound_, ring_.Body(slot));
        if (inbound_->IsComplete()) inbound_->ClearComplete();
        // The slot goes back to the ring only after its body has been assembled.
        ring_.Release(slot);
      }
      {
        std::lock_guard lock(m_);
        // The count rises only after the whole batch is assembled and released, so a returning
        // WaitForCount means those slots are free again.
        consumed_ += batch.size();
      }
      batch.clear();
      done_.notify_all();
    }
  }

  ReportRing& ring_;
  std::unique_ptr<MessageAssembler> inbound_ = std::make_unique<MessageAssembler>();
  std::mutex m_;
  std::condition_variable cv_, done_;
  std::deque<uint32_t> q_;
  uint64_t consumed_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// Reports per second from the simulated instrument to the consumer, in bursts of 100,000.
void BM_InboundPath(benchmark::State& state) {
  constexpr uint32_t kBurst = 100000;
  auto clock = std::make_shared<sim::ManualSimClock>(0);
  sim::SimBackend backend(clock);
  backend.Instrument().Plug();
  const auto devices = backend.Enumerate();
  const HidDeviceInfo* info = FindInstrument(devices);
  auto device = info ? backend.Open(*info) : nullptr;
  if (!device) {
    state.SkipWithError("no simulated instrument");
    return;
  }
  auto ring = std::make_unique<ReportRing>();
  auto reply = std::make_unique<MessageAssembler>();
  Consumer consumer(*ring);
  TDevInThread reader(*device, *ring, *reply, consumer.Poster());
  uint64_t total = 0;
  for (auto _ : state) {
    backend.Instrument().EmitBurst(kBurst, static_cast<uint32_t>(total));
    total += kBurst;
    consumer.WaitForCount(total);
  }
  // Stops the reader while the consumer and ring it posts to still exist.
  reader.Stop();
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["reports/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
// Real time is used because the work runs on the reader and consumer threads, not the timing
// thread.
BENCHMARK(BM_InboundPath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace zi516

BENCHMARK_MAIN();
