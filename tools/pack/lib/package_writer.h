#pragma once
// Writers for what the release build puts on the program: the package appended to the
// executable (read back by core/firmware/package.h) and Intel HEX texts in the subset the
// program's loader accepts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zi516::pack {

// Last four bytes of a package this tool writes ("Z516"). The program never reads them;
// the tool uses them to find and replace its own package on a rebuild.
inline constexpr uint8_t kPackageTrailer[4] = {'Z', '5', '1', '6'};
// Room for a file name in bytes 0-47 of a directory entry (zero-terminated).
inline constexpr size_t kPackageNameSize = 48;

struct PackageInput {
  std::string name;  // kept in the entry for `list`; cut to 47 bytes
  std::vector<uint8_t> bytes;
};

// Length of the executable image in `file`: the offset where a package written by this
// tool starts, or the whole size when the file carries no such package. A package counts
// as ours only when the trailer matches, its directory fits and its entries run back to
// back from their first position up to the directory.
size_t ExecutableImageSize(std::span<const uint8_t> file);

// `file` without any package of ours, followed by `inputs` as entries 0, 1, ..., the
// scrambled directory, the count and the trailer. Bytes 48-51 of each entry hold the
// CRC-32 of its bytes.
std::vector<uint8_t> AppendPackage(std::span<const uint8_t> file, const std::vector<PackageInput>& inputs);

// Replaces the file at `path` with `data`: writes a file beside it, gives it the old
// file's permissions (an executable stays executable) and renames it over the old one, so
// a failure never leaves a half-written file. Returns false on any failure (the old file
// is then unchanged).
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& data);

// CRC-32 (IEEE 802.3, reflected, as zip uses it).
uint32_t Crc32(std::span<const uint8_t> data);

// Intel HEX text for `data` placed at linear address `address`: type-04 records whenever
// the upper 16 address bits change (and first when they are not 0), data records of up to
// `per_line` bytes that never cross a 64 KiB boundary, upper-case digits, CR LF line ends,
// and the end record :00000001FF.
std::string WriteIntelHex(std::span<const uint8_t> data, uint32_t address, size_t per_line = 16);

// One segment of a HEX text: bytes at a linear address.
struct HexSegment {
  uint32_t address;
  std::vector<uint8_t> bytes;
};
// As WriteIntelHex for several segments in order, with one end record.
std::string WriteIntelHex(const std::vector<HexSegment>& segments, size_t per_line = 16);

}  // namespace zi516::pack
