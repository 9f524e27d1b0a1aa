#include "core/sim/backend_factory.h"

#include "core/sim/sim_backend.h"

namespace zi516 {

std::unique_ptr<HidBackend> CreateBackend(const std::string& name) {
  if (name == "sim") {
    auto backend =
        std::make_unique<sim::SimBackend>(std::make_shared<sim::SteadySimClock>(), sim::DemoOptions());
    backend->Instrument().Plug();
    return backend;
  }
  if (name == "hid") return CreateHidapiBackend();
  return nullptr;
}

}  // namespace zi516
