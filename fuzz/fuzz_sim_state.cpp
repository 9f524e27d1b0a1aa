// The simulated instrument's state file, which any program of the user may have written:
// any bytes must give the factory state (nullopt) or a memory that writes back to the same
// bytes. Input: byte 0 bit 0 set makes the harness put the right check value in, so that
// the fuzzer reaches what lies behind the check.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/sim/sim_state.h"
#include "fuzz_check.h"

namespace {

uint32_t Fnv1a(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  if (size < 1) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) && bytes.size() >= 4) {
    const uint32_t check = Fnv1a(std::span<const uint8_t>(bytes).first(bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = uint8_t(check >> (8 * i));
  }
  const auto memory = sim::ParseSimMemory(bytes);
  if (!memory) return 0;
  Check(sim::FormatSimMemory(*memory) == bytes);
  Check(sim::ParseSimMemory(sim::FormatSimMemory(*memory)) == memory);
  return 0;
}
