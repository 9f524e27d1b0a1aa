// The input is one byte choosing the buffer size (0-255 x 16 bytes), then a HEX text
// loaded into an information block of that size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/firmware/hex_loader.h"
#include "core/io/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t block = uint32_t{data[0]} * 16;
  zi516::MemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
  // Exactly sized heap buffer, so any write past it is caught by the address sanitizer.
  std::vector<uint8_t> buffer(block, 0xA5);
  const uint32_t result = zi516::LoadHexInfoBlock(buffer.data(), block, stream);
  if (result > (block ? block : 1)) __builtin_trap();
  return 0;
}
