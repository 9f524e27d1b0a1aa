#include "core/sim/backend_factory.h"

#include "core/base/command_line.h"
#include "core/base/gbk.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_script.h"

namespace zi516 {

std::unique_ptr<HidBackend> CreateBackend(const std::string& name) {
  if (name == "sim") {
    // A soak run asks for the busiest instrument the link carries.
    const bool flood = EnvironmentUtf8("ZI516_SIM_FLOOD") == "1";
    auto backend = std::make_unique<sim::SimBackend>(std::make_shared<sim::SteadySimClock>(),
                                                     flood ? sim::FloodOptions() : sim::DemoOptions());
    if (flood) backend->Instrument().SetFaults(sim::FloodFaults());
    // A test of one stage of a transfer plans its fault (see sim::ParseSimFaultPlan).
    if (const auto plan = sim::ParseSimFaultPlan(EnvironmentUtf8("ZI516_SIM_FAULT")))
      backend->Instrument().SetFaultPlan(*plan);
    // Like a real instrument it remembers, between runs of our programs, what it was
    // given; a missing or damaged state file gives the factory state.
    const std::string statePath = sim::SimStatePath();
    if (auto memory = sim::LoadSimMemory(statePath)) backend->Instrument().RestoreMemory(*memory);
    sim::SimInstrument* instrument = &backend->Instrument();
    instrument->SetMemoryCallback(
        [instrument, statePath] { sim::SaveSimMemory(statePath, instrument->Memory()); });
    // A script of codes makes runs repeatable; one that cannot be used leaves an
    // instrument that captures nothing and says why in its log.
    if (const std::string scriptPath = sim::SimScriptPath(); !scriptPath.empty()) {
      std::string error;
      auto codes = sim::LoadCodeScript(scriptPath, error);
      backend->Instrument().SetCodeScript(
          codes ? std::move(*codes) : std::vector<sim::CapturedCode>{},
          codes ? std::string() : Utf8ToGbk("ZI516_SIM_CODES: " + error).value_or("ZI516_SIM_CODES"));
    }
    backend->Instrument().Plug();
    return backend;
  }
#ifndef ZI516_NO_HID
  if (name == "hid") return CreateHidapiBackend();
#endif
  return nullptr;
}

}  // namespace zi516
