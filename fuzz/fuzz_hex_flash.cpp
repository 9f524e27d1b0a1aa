// The input is a HEX text loaded into a flash image of the program's size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/firmware/hex_loader.h"
#include "core/io/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kImageSize = 0x80000;
  zi516::MemoryStream stream(std::vector<uint8_t>(data, data + size));
  // Exactly sized heap buffer, so any write past it is caught by the address sanitizer;
  // kept between runs because allocating 512 KiB each time would dominate the run time.
  static std::vector<uint8_t> image(kImageSize);
  const uint32_t result = zi516::LoadHexFlashImage(image.data(), kImageSize, stream);
  if (result > kImageSize) __builtin_trap();
  return 0;
}
