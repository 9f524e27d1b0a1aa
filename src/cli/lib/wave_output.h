#pragma once
// The lines `zi516-cli wave` prints for each carrier waveform. Pure functions.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zi516::cli {

// The samples of a waveform payload: little-endian 16-bit values (5000 from the
// instrument); an odd last byte is ignored.
std::vector<uint16_t> WaveSamples(std::span<const uint8_t> payload);

// csv: "time,s0,s1,...,s4999" for `count` samples; empty for jsonl.
std::string WaveHeader(bool jsonl, size_t count);
// csv: the time, then the samples; jsonl: {"time":"...","samples":[...]}.
std::string WaveLine(bool jsonl, const std::vector<uint16_t>& samples, std::string_view time);

}  // namespace zi516::cli
