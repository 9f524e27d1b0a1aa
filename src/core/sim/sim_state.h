#pragma once
// What a real instrument keeps in its own memory between uses, kept for the simulated one
// in a small per-user file: its test file, and its identity with the checksum of the
// firmware it holds. So a test file downloaded by the program can be uploaded by
// zi516-cli later, and an updated instrument stays updated, as with real hardware.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sim/sim_protocol.h"

namespace zi516::sim {

struct SimMemory {
  std::array<uint8_t, kTestFileImageSize> testFile{};
  StatusRecord identity;  // its firmwareChecksum is that of the firmware held

  bool operator==(const SimMemory& other) const {
    return testFile == other.testFile && identity.ToBytes() == other.identity.ToBytes();
  }
};

// The state file: $ZI516_SIM_STATE when set and not empty; otherwise "zi516/sim-instrument"
// in the per-user state folder ($XDG_STATE_HOME, else ~/.local/state; %LOCALAPPDATA% on
// Windows). Empty when no such folder is known.
std::string SimStatePath();

// The state file's content read back: nullopt when it is of another size, of another
// format or damaged (its check value does not match).
std::optional<SimMemory> ParseSimMemory(std::span<const uint8_t> bytes);
// The state file's content for `memory`.
std::vector<uint8_t> FormatSimMemory(const SimMemory& memory);

// The memory stored at `path`; nullopt when the file is missing, of another size, of
// another format or damaged (its check value does not match).
std::optional<SimMemory> LoadSimMemory(const std::string& path);
// Replaces the file at `path` atomically, creating its folder when missing. False when
// it cannot be written (the file is then untouched).
bool SaveSimMemory(const std::string& path, const SimMemory& memory);

}  // namespace zi516::sim
