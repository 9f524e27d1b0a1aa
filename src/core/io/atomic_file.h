#pragma once
// Replacing a file all at once: readers (and a later start of the program) see either the
// old content or the new, never a half-written file.
#include <cstdint>
#include <span>
#include <string>

namespace zi516 {

// Writes `data` to a new temporary file in the folder of `path`, flushes it to the disk
// and renames it over `path`. True when `path` now holds exactly `data`. False on any
// failure (folder not writable, disk full, rename refused): `path` is then untouched (an
// existing file keeps its content, a missing one stays missing) and the temporary file is
// removed. An existing file's permissions carry over to the new one.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data);

}  // namespace zi516
