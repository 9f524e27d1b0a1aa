#pragma once
// Bounds-checked little-endian access to byte buffers. Every format of the instrument
// and of its files is little-endian; nothing here casts packed structs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zi516 {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

// Value at `offset`, or nullopt when the field does not lie wholly inside `data`.
inline std::optional<uint8_t> read_u8(Bytes data, size_t offset) {
  if (offset >= data.size()) return std::nullopt;
  return data[offset];
}
inline std::optional<uint16_t> read_u16le(Bytes data, size_t offset) {
  if (offset > data.size() || data.size() - offset < 2) return std::nullopt;
  return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}
inline std::optional<uint32_t> read_u32le(Bytes data, size_t offset) {
  if (offset > data.size() || data.size() - offset < 4) return std::nullopt;
  return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
         (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
}

// Store at `offset`; false (and nothing written) when the field does not fit.
inline bool write_u16le(MutableBytes data, size_t offset, uint16_t v) {
  if (offset > data.size() || data.size() - offset < 2) return false;
  data[offset] = static_cast<uint8_t>(v);
  data[offset + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}
inline bool write_u32le(MutableBytes data, size_t offset, uint32_t v) {
  if (offset > data.size() || data.size() - offset < 4) return false;
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}

}  // namespace zi516
