// zi516-pack hex-load: runs the program's HEX loader on a text, as the firmware update does.
#include <cstdio>
#include <string>
#include <vector>

#include "core/firmware/default_info_block.h"
#include "core/firmware/hex_loader.h"
#include "core/io/stream.h"
#include "pack.h"

namespace zi516::pack {
namespace {

// Exit codes: 2 for bad usage, 1 for an unreadable input, an unwritable output or a loader result
// of 0, and 0 otherwise.
int HexLoad(const std::vector<std::string>& args) {
  if (args.size() != 3 || (args[0] != "--flash" && args[0] != "--info")) {
    std::fprintf(stderr, "usage: zi516-pack hex-load --flash|--info IN.hex OUT.bin\n");
    return 2;
  }
  const bool flash = args[0] == "--flash";
  std::vector<uint8_t> text;
  if (!ReadWholeFile(args[1], text)) {
    std::fprintf(stderr, "zi516-pack: cannot read %s\n", args[1].c_str());
    return 1;
  }
  MemoryStream in(std::move(text));
  // The buffer is zero-filled and sized to the flash or to the information block. It is written
  // even when the loader returns 0, so OUT shows what the loader left in place.
  std::vector<uint8_t> buffer(flash ? kFlashSize : kInfoBlockSize, 0);
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  const uint32_t result =
      flash ? LoadHexFlashImage(buffer.data(), size, in) : LoadHexInfoBlock(buffer.data(), size, in);
  if (!WriteWholeFile(args[2], buffer)) {
    std::fprintf(stderr, "zi516-pack: cannot write %s\n", args[2].c_str());
    return 1;
  }
  // The result goes to stdout before it is checked, so a rejection still prints 0.
  std::printf("%u\n", result);
  if (result == 0) {
    std::fprintf(stderr, "zi516-pack: %s rejected by the loader\n", args[1].c_str());
    return 1;
  }
  return 0;
}

const PackRegistration kHexLoad({"hex-load",
                                 "hex-load --flash|--info IN.hex OUT.bin   load a HEX text into a "
                                 "zero-filled image; prints the loader's result",
                                 HexLoad});

}  // namespace
}  // namespace zi516::pack
