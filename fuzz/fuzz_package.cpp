// The input is a whole executable file with whatever package it claims to carry.
#include <cstddef>
#include <cstdint>

#include "core/firmware/package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zi516::Bytes file(data, size);
  const auto dir = zi516::ParsePackageDirectory(file);
  const size_t count = dir ? dir->size() : 0;
  for (int32_t index : {-1, 0, 1, 3, 4, static_cast<int32_t>(count), static_cast<int32_t>(count) - 1}) {
    const auto entry = zi516::ExtractPackageEntry(file, index);
    // What comes back is a part of the file that the directory describes.
    if (!entry.empty()) {
      if (!dir || index < 0 || static_cast<size_t>(index) >= count) __builtin_trap();
      const auto& e = (*dir)[static_cast<size_t>(index)];
      if (entry.size() != e.length || !zi516::PackageEntryFits(e, size)) __builtin_trap();
      for (size_t i = 0; i < entry.size(); ++i)
        if (entry[i] != data[e.position + i]) __builtin_trap();
    }
  }
  return 0;
}
