/*
 * Builds release outputs: strips any package this tool appended earlier from an executable and
 * appends a new one, replaces files with a single rename, computes CRC-32 and renders Intel HEX
 * text. AppendPackage calls ExecutableImageSize, so repacking an already packed file replaces its
 * package instead of stacking a second one. Crc32 supplies the checksum stored in each directory
 * entry.
 */
#include "package_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/base/bytes.h"
#include "core/firmware/package.h"
#include "core/io/file_path.h"
#include "core/io/stream.h"

namespace zi516::pack {

// The entries must fill the span from the first entry's position up to the directory with no gaps.
// For example, entries at 800 (length 50) and 850 (length 30) with the directory at 880 give 800.
// Any gap, overlap or overrun means the tail is not ours, and the whole file counts as image.
size_t ExecutableImageSize(std::span<const uint8_t> file) {
  if (file.size() < kPackageTailSize ||
      !std::equal(std::begin(kPackageTrailer), std::end(kPackageTrailer), file.end() - 4)) {
    return file.size();
  }
  const auto entries = ParsePackageDirectory(file);
  if (!entries) return file.size();
  // With no entries, only the tail follows the image, so the image ends where the tail begins.
  if (entries->empty()) return file.size() - kPackageTailSize;
  const uint64_t dir_start = file.size() - kPackageTailSize - uint64_t{kPackageEntrySize} * entries->size();
  uint64_t next = entries->front().position;
  const uint64_t start = next;
  for (const auto& e : *entries) {
    if (e.position != next || !PackageEntryFits(e, file.size())) return file.size();
    next += e.length;
  }
  if (next != dir_start) return file.size();
  return static_cast<size_t>(start);
}

std::vector<uint8_t> AppendPackage(std::span<const uint8_t> file, const std::vector<PackageInput>& inputs) {
  const size_t image = ExecutableImageSize(file);
  std::vector<uint8_t> out(file.begin(), file.begin() + image);
  std::vector<uint8_t> dir(kPackageEntrySize * inputs.size(), 0);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto& in = inputs[i];
    const MutableBytes entry = MutableBytes(dir).subspan(i * kPackageEntrySize, kPackageEntrySize);
    // Capping at 47 bytes leaves the last name byte zero from the zero-filled buffer, so the name
    // stays terminated.
    const size_t name_len = std::min(in.name.size(), kPackageNameSize - 1);
    std::memcpy(entry.data(), in.name.data(), name_len);
    write_u32le(entry, kPackageNameSize, Crc32(in.bytes));
    // Positions are absolute offsets in the output, read before the entry's bytes are appended, so
    // they point past the kept image.
    write_u32le(entry, kPackageEntryPositionOffset, static_cast<uint32_t>(out.size()));
    write_u32le(entry, kPackageEntryLengthOffset, static_cast<uint32_t>(in.bytes.size()));
    out.insert(out.end(), in.bytes.begin(), in.bytes.end());
  }
  // Scrambling runs once, after every entry is filled in. The count and trailer appended after it
  // stay unscrambled.
  ScramblePackageDirectory(dir);
  out.insert(out.end(), dir.begin(), dir.end());
  uint8_t count[4];
  write_u32le(count, 0, static_cast<uint32_t>(inputs.size()));
  out.insert(out.end(), count, count + 4);
  out.insert(out.end(), std::begin(kPackageTrailer), std::end(kPackageTrailer));
  return out;
}

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& data) {
  namespace fs = std::filesystem;
  const std::string tmp = path + ".pack-tmp";
  const fs::path target = PathFromUtf8(path);
  const fs::path written = PathFromUtf8(tmp);
  std::error_code ec;
  // Permissions are read first; if the old file cannot be queried, nothing is written.
  const auto perms = fs::status(target, ec).permissions();
  if (ec) return false;
  if (!WriteWholeFile(tmp, data)) {
    fs::remove(written, ec);
    return false;
  }
  // Copying permissions before the rename means the file already has its old mode when it appears
  // under the target name.
  fs::permissions(written, perms, ec);
  if (!ec) fs::rename(written, target, ec);
  if (ec) {
    fs::remove(written, ec);
    return false;
  }
  return true;
}

uint32_t Crc32(std::span<const uint8_t> data) {
  // The table is built once, on the first call.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The all-ones start and the final inversion make empty input give 0 and "123456789" give
  // 0xCBF43926, the standard check value.
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

namespace {

void AppendRecord(std::string& out, uint8_t type, uint16_t address, std::span<const uint8_t> data) {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t sum = 0;
  auto put = [&](uint8_t b) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
    sum = static_cast<uint8_t>(sum + b);
  };
  out.push_back(':');
  put(static_cast<uint8_t>(data.size()));
  put(static_cast<uint8_t>(address >> 8));
  put(static_cast<uint8_t>(address));
  put(type);
  for (uint8_t b : data) put(b);
  // The checksum is the two's complement of the byte sum, so all record bytes add to 0 mod 256.
  // For the end record 00 00 00 01 the sum is 1 and the checksum is FF.
  put(static_cast<uint8_t>(-sum));
  out += "\r\n";
}

}  // namespace

std::string WriteIntelHex(const std::vector<HexSegment>& segments, size_t per_line) {
  // Clamping keeps the count within the one-byte length field, so the narrowing cast in
  // AppendRecord never truncates.
  per_line = std::clamp<size_t>(per_line, 1, 250);
  std::string out;
  // Because this starts at 0, no type-04 record comes before data below 64 KiB. Any later change
  // in the upper bits emits one, including between segments.
  uint32_t upper = 0;
  for (const auto& seg : segments) {
    size_t done = 0;
    while (done < seg.bytes.size()) {
      const uint32_t addr = seg.address + static_cast<uint32_t>(done);
      if ((addr >> 16) != upper) {
        upper = addr >> 16;
        const uint8_t ela[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        AppendRecord(out, 0x04, 0, ela);
      }
      // Example: addr 0x1FFF8 with per_line 16 leaves 8 bytes to the boundary, so 8 bytes go out.
      // The next addr, 0x20000, triggers a type-04 record with 00 02.
      const size_t to_boundary = 0x10000 - (addr & 0xFFFF);
      const size_t n = std::min({per_line, seg.bytes.size() - done, to_boundary});
      AppendRecord(out, 0x00, static_cast<uint16_t>(addr), std::span(seg.bytes).subspan(done, n));
      done += n;
    }
  }
  out += ":00000001FF\r\n";
  return out;
}

std::string WriteIntelHex(std::span<const uint8_t> data, uint32_t address, size_t per_line) {
  return WriteIntelHex(std::vector<HexSegment>{{address, {data.begin(), data.end()}}}, per_line);
}

}  // namespace zi516::pack
