#pragma once
#include <memory>
#include <string>

#include "core/device/hid/hid_device.h"

namespace zi516 {

// The backend named `name`: "sim" gives a simulated instrument (sim::SimBackend, plugged,
// in real time with the demo options, with the memory kept in sim::SimStatePath() restored
// and saved there after each download or firmware update; playing the codes of the script
// file named by $ZI516_SIM_CODES in order, when set: see sim_script.h; the flood of
// sim::FloodOptions when $ZI516_SIM_FLOOD is 1, for soak runs; with the fault that
// $ZI516_SIM_FAULT plans, when it holds a plan sim::ParseSimFaultPlan reads), "hid" the hidapi
// backend for real instruments (null in a build without it: kHidapiBuilt false).
// Null for any other name.
std::unique_ptr<HidBackend> CreateBackend(const std::string& name);

}  // namespace zi516
