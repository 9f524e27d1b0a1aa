#pragma once
// The package appended to the program's executable: packaged files, then a directory of
// 60-byte entries scrambled with kPackageKey, then a u32 count and 4 trailing bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/io/stream.h"

namespace zi516 {

inline constexpr uint32_t kPackageEntrySize = 60;
// Bytes after the directory: the count and four bytes the reader ignores.
inline constexpr uint32_t kPackageTailSize = 8;
// Offsets inside an unscrambled directory entry.
inline constexpr uint32_t kPackageEntryPositionOffset = 52;
inline constexpr uint32_t kPackageEntryLengthOffset = 56;

struct PackageEntry {
  uint32_t position = 0;  // first byte, counted from the start of the file
  uint32_t length = 0;
  std::vector<uint8_t> header;  // the entry's first 52 bytes, unscrambled (not read by the program)
};

// XORs `data` in place with kPackageKey, key byte j mod 7 for data byte j. Applying it
// twice restores the data.
void ScramblePackageDirectory(MutableBytes data);

// The directory of the package at the end of `file`. Returns the entries (empty for a
// count of 0), or nullopt when the file is shorter than the tail or the directory the
// count implies does not lie inside the file. Entries are returned as stored; use
// PackageEntryFits to check one against the file.
std::optional<std::vector<PackageEntry>> ParsePackageDirectory(Bytes file);

// True when the entry's bytes lie wholly inside a file of `file_size` bytes.
bool PackageEntryFits(const PackageEntry& entry, uint64_t file_size);

// The bytes of entry `index` of the package in `file`. Empty when the index is negative
// or not below the count, when the directory does not fit the file, or when the entry
// reaches outside the file.
std::vector<uint8_t> ExtractPackageEntry(Bytes file, int32_t index);

// Loads the file at `exe_path` (the program passes its own executable) and returns a new
// stream holding a copy of entry `index`, its position left at its end. The stream is
// empty when the package has no such entry or the entry cannot be followed inside the
// file. Returns nullptr when the file cannot be read; the caller reports that error.
std::unique_ptr<MemoryStream> ReadPackageEntry(const std::string& exe_path, int32_t index);

}  // namespace zi516
