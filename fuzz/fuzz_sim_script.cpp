// The simulated instrument's script of codes ($ZI516_SIM_CODES): any text must give codes or
// a message, and every code must reach the program as the script wrote it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/device/code_record.h"
#include "core/sim/sim_script.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  std::string error;
  const auto codes = sim::ParseCodeScript({reinterpret_cast<const char*>(data), size}, error);
  if (!codes) {
    Check(!error.empty());
    return 0;
  }
  for (const auto& code : *codes) {
    const CodeRecord record = ParseCodeRecord(sim::EncodeCodeRecord(code));
    Check(record.formatText == code.format && record.fullCode == code.fullCode);
    Check(record.carrier == code.carrier && record.amplitude == code.amplitude);
  }
  return 0;
}
