#include "core/firmware/hex_loader.h"

#include <array>
#include <vector>

namespace zi516 {
namespace {

// 0-15 for '0'-'9' and 'A'-'F'; 0xFF for anything else (lower case included).
constexpr std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 10);
  return t;
}
constexpr std::array<uint8_t, 256> kDigit = MakeDigitTable();

uint32_t Load(uint8_t* buffer, uint32_t size, Stream& stream, uint32_t base, HexSkippedData* skipped) {
  // A text that cannot be read whole (no seek to its start, a read error) is rejected
  // rather than loaded in part.
  std::vector<uint8_t> text;
  if (!stream.Seek(0) || !ReadToEnd(stream, text)) return 0;
  const uint8_t* p = text.data();
  const uint8_t* const end = p + text.size();

  std::array<uint8_t, kHexRecordBufferSize> record{};
  uint32_t upper = 0;
  uint32_t highest = 0;

  while (p != end) {
    // One line: [line, eol). A final line terminator does not start another line.
    const uint8_t* line = p;
    const uint8_t* eol = line;
    while (eol != end && *eol != '\n' && *eol != '\r') ++eol;
    p = eol;
    if (p != end) {
      if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
      ++p;
    }

    if (eol == line || line[0] != ':') return 0;
    const size_t digits = static_cast<size_t>(eol - line - 1);
    if (digits % 2 != 0 || digits / 2 > record.size()) return 0;
    const size_t have = digits / 2;
    // A record must hold at least its count byte; otherwise its count would be a byte
    // left over from an earlier line.
    if (have == 0) return 0;
    const uint8_t* d = line + 1;
    for (size_t i = 0; i < have; ++i, d += 2) {
      const uint8_t hi = kDigit[d[0]];
      const uint8_t lo = kDigit[d[1]];
      if ((hi | lo) & 0xF0) return 0;
      record[i] = static_cast<uint8_t>(hi << 4 | lo);
    }

    const uint32_t n = record[0];
    // The end record: its address, type and checksum are not read.
    if (n == 0) return highest + 1;
    if (n > kHexMaxRecordCount || have < n + 5) return 0;

    uint8_t sum = 0;
    for (uint32_t i = 0; i < n + 5; ++i) sum = static_cast<uint8_t>(sum + record[i]);
    if (sum != 0) return 0;

    const uint32_t address = uint32_t{record[1]} << 8 | record[2];
    const uint8_t type = record[3];
    const uint8_t* data = record.data() + 4;
    if (n == 2 && address == 0 && type == 0x04) {
      upper = uint32_t{data[0]} << 8 | data[1];
    } else if (type == 0x00) {
      uint32_t offset = (upper << 16) + address - base;
      for (uint32_t k = 0; k < n; ++k, ++offset) {
        if (offset < size) {
          buffer[offset] = data[k];
          if (offset > highest) highest = offset;
        } else if (skipped && skipped->count++ == 0) {
          skipped->first_address = offset + base;
        }
      }
    }
    // Every other record is skipped once its checksum has passed.
  }
  // Lines ran out without an end record: a cut-off text must not be taken as whole.
  return 0;
}

}  // namespace

uint32_t LoadHexFlashImage(uint8_t* buffer, uint32_t size, Stream& stream, HexSkippedData* skipped) {
  return Load(buffer, size, stream, kFlashBase, skipped);
}

uint32_t LoadHexInfoBlock(uint8_t* buffer, uint32_t size, Stream& stream, HexSkippedData* skipped) {
  return Load(buffer, size, stream, 0, skipped);
}

}  // namespace zi516
