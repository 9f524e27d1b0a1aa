#include "core/firmware/package.h"

#include "core/base/protocol_constants.h"

namespace zi516 {

void ScramblePackageDirectory(MutableBytes data) {
  size_t k = 0;
  for (uint8_t& b : data) {
    b ^= kPackageKey[k];
    if (++k == kPackageKey.size()) k = 0;
  }
}

std::optional<std::vector<PackageEntry>> ParsePackageDirectory(Bytes file) {
  if (file.size() < kPackageTailSize) return std::nullopt;
  const uint64_t tail = file.size() - kPackageTailSize;
  const uint32_t count = *read_u32le(file, tail);
  // 64-bit arithmetic: 60 x count cannot overflow, and a directory larger than what
  // precedes the tail is refused before any position is computed from it.
  const uint64_t dir_size = uint64_t{kPackageEntrySize} * count;
  if (dir_size > tail) return std::nullopt;
  const size_t dir_start = static_cast<size_t>(tail - dir_size);

  std::vector<uint8_t> dir(file.begin() + dir_start, file.begin() + static_cast<size_t>(tail));
  ScramblePackageDirectory(dir);

  std::vector<PackageEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes e = Bytes(dir).subspan(size_t{i} * kPackageEntrySize, kPackageEntrySize);
    entries[i].position = *read_u32le(e, kPackageEntryPositionOffset);
    entries[i].length = *read_u32le(e, kPackageEntryLengthOffset);
    entries[i].header.assign(e.begin(), e.begin() + kPackageEntryPositionOffset);
  }
  return entries;
}

bool PackageEntryFits(const PackageEntry& entry, uint64_t file_size) {
  return uint64_t{entry.position} + entry.length <= file_size;
}

std::vector<uint8_t> ExtractPackageEntry(Bytes file, int32_t index) {
  if (index < 0) return {};
  // Only the wanted entry is unscrambled; the rest of the directory is not needed.
  if (file.size() < kPackageTailSize) return {};
  const uint64_t tail = file.size() - kPackageTailSize;
  const uint32_t count = *read_u32le(file, tail);
  const uint64_t dir_size = uint64_t{kPackageEntrySize} * count;
  if (dir_size > tail || static_cast<uint32_t>(index) >= count) return {};
  const uint64_t dir_start = tail - dir_size;
  const uint64_t entry_start = dir_start + uint64_t{kPackageEntrySize} * static_cast<uint32_t>(index);

  // Key position restarts at the directory's first byte, not at the entry's.
  auto field = [&](uint32_t offset) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      const uint64_t j = entry_start - dir_start + offset + b;
      const uint8_t byte = file[static_cast<size_t>(entry_start + offset + b)] ^ kPackageKey[j % kPackageKey.size()];
      v |= static_cast<uint32_t>(byte) << (8 * b);
    }
    return v;
  };
  PackageEntry e;
  e.position = field(kPackageEntryPositionOffset);
  e.length = field(kPackageEntryLengthOffset);
  if (!PackageEntryFits(e, file.size())) return {};
  return {file.begin() + e.position, file.begin() + e.position + e.length};
}

std::unique_ptr<MemoryStream> ReadPackageEntry(const std::string& exe_path, int32_t index) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(exe_path, file)) return nullptr;
  auto result = std::make_unique<MemoryStream>(ExtractPackageEntry(file, index));
  result->Seek(result->Size());
  return result;
}

}  // namespace zi516
