/*
 * Saves and restores the simulated instrument's lasting memory as one fixed-size file.
 * FormatSimMemory lays out the magic, the format number, the 48-byte status record and the test
 * file image, and ends with an FNV-1a value over all earlier bytes. ParseSimMemory accepts a
 * buffer only when its size, magic, format and that value all match. LoadSimMemory and
 * SaveSimMemory wrap these with a whole-file read and an atomic replace, and SimStatePath chooses
 * the file from environment variables.
 */
#include "core/sim/sim_state.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/command_line.h"
#include "core/io/atomic_file.h"
#include "core/io/file_path.h"
#include "core/io/stream.h"

namespace zi516::sim {

namespace {

// "ZI516SIM", a format number, the status record, the test file, then a check value
// (FNV-1a) over everything before it.
constexpr std::array<uint8_t, 8> kMagic = {'Z', 'I', '5', '1', '6', 'S', 'I', 'M'};
constexpr uint32_t kFormat = 1;
constexpr size_t kFormatAt = kMagic.size();
constexpr size_t kIdentityAt = kFormatAt + 4;
constexpr size_t kTestFileAt = kIdentityAt + kStatusSize;
constexpr size_t kCheckAt = kTestFileAt + kTestFileImageSize;
// Offsets: the format is at 8, the identity at 12, the test file at 60 and the check at 9708, so
// the file is 9712 bytes.
constexpr size_t kFileSize = kCheckAt + 4;

uint32_t Fnv1a(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  // 32-bit FNV-1a: each byte is XORed in, then the value is multiplied by the FNV prime, wrapping
  // modulo 2^32.
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

std::string Env(const char* name) { return EnvironmentUtf8(name); }

}  // namespace

std::string SimStatePath() {
  // A non-empty ZI516_SIM_STATE takes priority over every per-user folder.
  if (std::string explicitPath = Env("ZI516_SIM_STATE"); !explicitPath.empty()) return explicitPath;
  std::filesystem::path base;
#ifdef _WIN32
  if (std::string local = Env("LOCALAPPDATA"); !local.empty()) base = PathFromUtf8(local);
#else
  if (std::string state = Env("XDG_STATE_HOME"); !state.empty()) {
    base = PathFromUtf8(state);
  } else if (std::string home = Env("HOME"); !home.empty()) {
    base = PathFromUtf8(home) / ".local" / "state";
  }
#endif
  // With no known folder the path is empty, which LoadSimMemory and SaveSimMemory both treat as
  // failure.
  if (base.empty()) return {};
  return PathToUtf8(base / "zi516" / "sim-instrument");
}

std::optional<SimMemory> ParseSimMemory(std::span<const uint8_t> bytes) {
  // The size check comes first so that the fixed-offset reads below stay inside the buffer.
  if (bytes.size() != kFileSize) return std::nullopt;
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) || read_u32le(bytes, kFormatAt) != kFormat ||
      read_u32le(bytes, kCheckAt) != Fnv1a(bytes.first(kCheckAt))) {
    return std::nullopt;
  }
  const auto identity = StatusRecord::FromBytes(bytes.subspan(kIdentityAt, kStatusSize));
  if (!identity) return std::nullopt;
  SimMemory memory;
  memory.identity = *identity;
  std::copy_n(bytes.begin() + kTestFileAt, kTestFileImageSize, memory.testFile.begin());
  return memory;
}

std::vector<uint8_t> FormatSimMemory(const SimMemory& memory) {
  std::vector<uint8_t> bytes(kFileSize, 0);
  std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
  write_u32le(bytes, kFormatAt, kFormat);
  const auto identity = memory.identity.ToBytes();
  std::copy(identity.begin(), identity.end(), bytes.begin() + kIdentityAt);
  std::copy(memory.testFile.begin(), memory.testFile.end(), bytes.begin() + kTestFileAt);
  // The check is computed last, over the bytes already placed; ParseSimMemory recomputes it over
  // the same 9708 bytes.
  write_u32le(bytes, kCheckAt, Fnv1a(std::span<const uint8_t>(bytes).first(kCheckAt)));
  return bytes;
}

std::optional<SimMemory> LoadSimMemory(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !ReadWholeFile(path, bytes)) return std::nullopt;
  return ParseSimMemory(bytes);
}

bool SaveSimMemory(const std::string& path, const SimMemory& memory) {
  if (path.empty()) return false;
  std::error_code ec;
  const auto folder = PathFromUtf8(path).parent_path();
  // The error_code overload keeps a failure here from throwing; the returned result comes from the
  // write below.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  return WriteFileAtomically(path, FormatSimMemory(memory));
}

}  // namespace zi516::sim
