// Reports per second through the program's own inbound path: simulated instrument →
// reader thread → report ring → event posted to the main window → WMCommNotify on the
// UI thread (assembly included), with Qt's event loop doing the hand-over.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/device/hid_controller.h"
#include "app/shell/mother.h"
#include "core/sim/sim_backend.h"

namespace {

using namespace zi516;

void BM_ProgramInboundPath(benchmark::State& state) {
  const auto reports = static_cast<uint32_t>(state.range(0));
  QTemporaryDir runtime;  // the device lock stays this benchmark's own
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  qputenv("ZI516_DEVICE", "sim");
  TfmMother window;
  auto& instrument = dynamic_cast<sim::SimBackend&>(window.HidCtl->Backend()).Instrument();
  window.Timer1->stop();  // no status request in the middle of the measurement
  ReportRing& ring = SharedReportRing();

  for (auto _ : state) {
    instrument.EmitBurst(reports);
    // Done when the instrument has handed out the whole burst and the window has taken
    // every posted slot.
    while (instrument.BurstRemaining() != 0 || ring.HeldCount() != 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  state.SetItemsProcessed(state.iterations() * reports);
  state.counters["reports/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * reports,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProgramInboundPath)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
