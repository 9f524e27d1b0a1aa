#pragma once
// The simulated instrument behind a main window that runs with ZI516_DEVICE=sim.
#include <QtGlobal>

#include "app/device/hid_controller.h"
#include "app/shell/mother.h"
#include "core/sim/sim_backend.h"

namespace zi516 {

inline sim::SimBackend& SimBackendOf(TfmMother& w) {
  auto* backend = dynamic_cast<sim::SimBackend*>(&w.HidCtl->Backend());
  Q_ASSERT(backend != nullptr);
  return *backend;
}

inline sim::SimInstrument& Instrument(TfmMother& w) { return SimBackendOf(w).Instrument(); }

}  // namespace zi516
