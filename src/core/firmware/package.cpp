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

namespace {

struct DirectoryPlace {
  size_t start;
  uint32_t count;
};

// Where the directory lies, or nullopt when the count claims more than the file holds.
std::optional<DirectoryPlace> LocateDirectory(Bytes file) {
  if (file.size() < kPackageTailSize) return std::nullopt;
  const uint64_t tail = file.size() - kPackageTailSize;
  const uint32_t count = *read_u32le(file, tail);
  // 64-bit arithmetic: 60 x count cannot wrap, and a directory larger than what precedes
  // the tail is refused before any position is computed from it.
  const uint64_t dir_size = uint64_t{kPackageEntrySize} * count;
  if (dir_size > tail) return std::nullopt;
  return DirectoryPlace{static_cast<size_t>(tail - dir_size), count};
}

}  // namespace

std::optional<std::vector<PackageEntry>> ParsePackageDirectory(Bytes file) {
  const auto place = LocateDirectory(file);
  if (!place) return std::nullopt;
  const uint32_t count = place->count;
  const auto first = file.begin() + place->start;
  std::vector<uint8_t> dir(first, first + size_t{kPackageEntrySize} * count);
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
  const auto place = LocateDirectory(file);
  if (index < 0 || !place || static_cast<uint32_t>(index) >= place->count) return {};
  // Only the wanted entry is unscrambled; the rest of the directory is not needed.
  const size_t in_dir = size_t{kPackageEntrySize} * static_cast<uint32_t>(index);

  // The key runs from the directory's first byte, not from the entry's.
  auto field = [&](uint32_t offset) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < 4; ++b) {
      const size_t j = in_dir + offset + b;
      const uint8_t byte = file[place->start + j] ^ kPackageKey[j % kPackageKey.size()];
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
