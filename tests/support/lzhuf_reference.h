#pragma once
// A straightforward LZHUF expander, written as plainly as the algorithm reads (bit by bit,
// a ring indexed modulo its size, linear searches), for differential checks of the
// program's optimised decoder on arbitrary input. Same stream layout and end rules: the
// output is exactly the declared size, input that runs out reads as zero bits, and a
// source shorter than the 14-byte header gives nothing.
#include <cstdint>
#include <cstring>
#include <vector>

namespace zi516::testing_support {

class LzhufReference {
 public:
  // Returns false (and no output) for a source shorter than the header.
  bool Expand(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
    out.clear();
    if (stream.size() < 14) return false;
    const uint32_t size = stream[10] | stream[11] << 8 | stream[12] << 16 | uint32_t{stream[13]} << 24;
    in_ = &stream;
    pos_ = 14;
    StartHuff();
    std::vector<uint8_t> ring(kN, 0);
    for (unsigned i = 0; i < kN - kF; ++i) ring[i] = ' ';
    unsigned r = kN - kF;
    while (out.size() < size) {
      const unsigned c = DecodeChar();
      if (c < 256) {
        out.push_back(static_cast<uint8_t>(c));
        ring[r] = static_cast<uint8_t>(c);
        r = (r + 1) % kN;
      } else {
        const unsigned start = (r + kN - DecodePosition() - 1) % kN;
        for (unsigned k = 0; k < c - 253; ++k) {
          const uint8_t b = ring[(start + k) % kN];
          if (out.size() < size) out.push_back(b);  // the output stops at the size
          ring[r] = b;
          r = (r + 1) % kN;
        }
      }
    }
    return true;
  }

 private:
  static constexpr unsigned kN = 4096, kF = 60, kChars = 314, kT = 2 * kChars - 1, kR = kT - 1;

  unsigned Bit() {
    const size_t byte = bit_ / 8;
    const unsigned b = byte + pos_ < in_->size() ? ((*in_)[pos_ + byte] >> (7 - bit_ % 8)) & 1 : 0;
    ++bit_;
    return b;
  }
  unsigned Bits(unsigned n) {
    unsigned v = 0;
    while (n-- > 0) v = v << 1 | Bit();
    return v;
  }

  void StartHuff() {
    bit_ = 0;
    for (unsigned i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = i + kT;
      prnt_[i + kT] = i;
    }
    for (unsigned i = 0, j = kChars; j <= kR; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      prnt_[i] = prnt_[i + 1] = j;
    }
    freq_[kT] = 0xffff;
    prnt_[kR] = 0;
  }

  void Reconst() {
    unsigned j = 0;
    for (unsigned i = 0; i < kT; ++i) {
      if (son_[i] >= kT) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (unsigned i = 0, n = kChars; n < kT; i += 2, ++n) {
      const unsigned f = freq_[i] + freq_[i + 1];
      unsigned k = n;
      while (f < freq_[k - 1]) --k;  // insert after the last node not above f
      for (unsigned m = n; m > k; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[k] = f;
      son_[k] = i;
    }
    for (unsigned i = 0; i < kT; ++i) {
      prnt_[son_[i]] = i;
      if (son_[i] < kT) prnt_[son_[i] + 1] = i;
    }
  }

  void Update(unsigned code) {
    if (freq_[kR] == 0x8000) Reconst();
    unsigned c = prnt_[code + kT];
    do {
      const unsigned k = ++freq_[c];
      if (k > freq_[c + 1]) {
        unsigned l = c + 1;
        while (k > freq_[l + 1]) ++l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        const unsigned i = son_[c], j = son_[l];
        prnt_[i] = l;
        if (i < kT) prnt_[i + 1] = l;
        prnt_[j] = c;
        if (j < kT) prnt_[j + 1] = c;
        son_[l] = i;
        son_[c] = j;
        c = l;
      }
      c = prnt_[c];
    } while (c != 0);  // up to the root, whose parent is 0
  }

  unsigned DecodeChar() {
    unsigned c = son_[kR];
    while (c < kT) c = son_[c + Bit()];
    c -= kT;
    Update(c);
    return c;
  }

  // The upper six bits from the fixed code: 3 bits for 0, 4 for 1-3, 5 for 4-11, 6 for
  // 12-23, 7 for 24-47, 8 for 48-63; then the lower six bits as they are.
  unsigned DecodePosition() {
    static const unsigned kFirst[] = {0, 1, 4, 12, 24, 48, 64};
    static const unsigned kStart[] = {0x00, 0x20, 0x50, 0x90, 0xc0, 0xf0};
    const unsigned byte = Bits(8);
    unsigned g = 0;
    while (g < 5 && byte >= kStart[g + 1]) ++g;
    const unsigned width = 8 - (g + 3);  // first-byte values per upper value, as a shift
    const unsigned upper = kFirst[g] + ((byte - kStart[g]) >> width);
    const unsigned low = ((byte << (g + 1)) | Bits(g + 1)) & 0x3f;
    return upper << 6 | low;
  }

  const std::vector<uint8_t>* in_ = nullptr;
  size_t pos_ = 0;
  uint64_t bit_ = 0;
  unsigned freq_[kT + 1];
  unsigned prnt_[kT + kChars];
  unsigned son_[kT];
};

}  // namespace zi516::testing_support
