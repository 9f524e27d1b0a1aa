#pragma once
// LZHUF compression for the release tool: LZSS over a 4096-byte ring with binary-tree
// match search, adaptive Huffman codes for literals and match lengths, and a fixed code
// for the upper six bits of match positions. The program itself only decodes
// (core/firmware/lzhuf.h); this encoder produces exactly what that decoder expects.
#include <cstdint>
#include <span>
#include <vector>

namespace zi516::pack {

// Compresses `data` into one stream: 10 zero bytes (a leading block the decoder skips),
// the size of `data` as u32 little-endian, then the code bits, most significant bit of
// each byte first, the last byte padded with zero bits. Empty input gives the 14 header
// bytes alone. Inputs of 4 GiB or more cannot be described by the size field and give an
// empty vector.
std::vector<uint8_t> LzhufCompress(std::span<const uint8_t> data);

}  // namespace zi516::pack
