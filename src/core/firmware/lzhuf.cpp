#include "core/firmware/lzhuf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace zi516 {
namespace {

constexpr unsigned N = 4096;                      // ring size
constexpr unsigned F = 60;                        // longest match
constexpr unsigned THRESHOLD = 2;                 // matches are at least 3 bytes long
constexpr unsigned N_CHAR = 256 - THRESHOLD + F;  // 256 literals, 58 match lengths
constexpr unsigned T = N_CHAR * 2 - 1;            // Huffman tree nodes
constexpr unsigned R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;             // root frequency that forces a rebuild
constexpr size_t kLeadingBlock = 10;
constexpr size_t kHeaderSize = kLeadingBlock + 4;
constexpr uint32_t kProgressStep = 1024;

// Position tables indexed by the first byte of a position code: d_code gives the upper
// six bits of the position, d_len the total bits of the code. Built from the run lengths
// of the fixed code: 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
struct PositionTables {
  std::array<uint8_t, 256> d_code{};
  std::array<uint8_t, 256> d_len{};
};

constexpr PositionTables MakePositionTables() {
  constexpr unsigned kCount[] = {1, 3, 8, 12, 24, 16};
  constexpr unsigned kBits[] = {3, 4, 5, 6, 7, 8};
  PositionTables t{};
  unsigned byte = 0;
  unsigned upper = 0;
  for (unsigned g = 0; g < 6; ++g) {
    for (unsigned k = 0; k < kCount[g]; ++k, ++upper) {
      // A code of b bits covers 2^(8-b) first-byte values.
      for (unsigned v = 0; v < (1u << (8 - kBits[g])); ++v, ++byte) {
        t.d_code[byte] = static_cast<uint8_t>(upper);
        t.d_len[byte] = static_cast<uint8_t>(kBits[g]);
      }
    }
  }
  return t;
}
constexpr PositionTables kPos = MakePositionTables();
static_assert(kPos.d_code[0x1f] == 0 && kPos.d_code[0x20] == 1 && kPos.d_code[0xff] == 63);
static_assert(kPos.d_len[0x1f] == 3 && kPos.d_len[0x20] == 4 && kPos.d_len[0xf0] == 8);

// Bits from Source, most significant first, read in large chunks. The accumulator is
// left-aligned and everything below its valid bits is zero, which lets the end of input
// read as an endless run of zero bits; those bits are counted, to tell when the code has
// taken one of them.
class BitInput {
 public:
  explicit BitInput(Stream& source) : source_(source), buf_(kChunk) {}

  // At least 57 valid bits afterwards.
  void Refill() {
    while (nbits_ <= 56) {
      if (next_ == end_ && !Fill()) {
        padding_ += 64 - nbits_;  // the rest is zeros
        nbits_ = 64;
        return;
      }
      acc_ |= static_cast<uint64_t>(*next_++) << (56 - nbits_);
      nbits_ += 8;
    }
  }
  unsigned Bit() {
    if (nbits_ == 0) Refill();
    const unsigned b = static_cast<unsigned>(acc_ >> 63);
    acc_ <<= 1;
    --nbits_;
    return b;
  }
  // True once a bit past the end of the input has been taken: the zero bits added at the
  // end are the last in the accumulator, so fewer valid bits than added ones means so.
  bool RanPastEnd() const { return nbits_ < padding_; }
  // Up to 57 bits; `count` > 0.
  unsigned Bits(unsigned count) {
    if (nbits_ < count) Refill();
    const unsigned v = static_cast<unsigned>(acc_ >> (64 - count));
    acc_ <<= count;
    nbits_ -= count;
    return v;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  bool Fill() {
    if (eof_) return false;
    const size_t got = source_.Read(buf_.data(), buf_.size());
    if (got == 0) {
      eof_ = true;
      return false;
    }
    next_ = buf_.data();
    end_ = next_ + got;
    return true;
  }

  Stream& source_;
  std::vector<uint8_t> buf_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool eof_ = false;
  uint64_t acc_ = 0;
  unsigned nbits_ = 0;
  uint64_t padding_ = 0;  // zero bits added after the end of the input
};

// The adaptive Huffman tree of literals and match lengths. Nodes are kept sorted by
// frequency; children of a node are always a pair (2i, 2i + 1); son values >= T are
// leaves for code value - T.
struct HuffTree {
  std::array<uint16_t, T + 1> freq;
  std::array<uint16_t, T + N_CHAR> prnt;
  std::array<uint16_t, T> son;

  void Start() {
    for (unsigned i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = static_cast<uint16_t>(i + T);
      prnt[i + T] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
      son[j] = static_cast<uint16_t>(i);
      prnt[i] = prnt[i + 1] = static_cast<uint16_t>(j);
    }
    freq[T] = 0xffff;  // sentinel: the search for a swap partner stops here
    prnt[R] = 0;
  }

  void Reconst() {
    unsigned j = 0;
    for (unsigned i = 0; i < T; ++i) {
      if (son[i] >= T) {
        freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
        son[j] = son[i];
        ++j;
      }
    }
    for (unsigned i = 0, n = N_CHAR; n < T; i += 2, ++n) {
      const unsigned f = freq[i] + freq[i + 1];
      unsigned k = n - 1;
      while (f < freq[k]) --k;
      ++k;
      std::memmove(&freq[k + 1], &freq[k], sizeof(freq[0]) * (n - k));
      std::memmove(&son[k + 1], &son[k], sizeof(son[0]) * (n - k));
      freq[k] = static_cast<uint16_t>(f);
      son[k] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0; i < T; ++i) {
      const unsigned k = son[i];
      prnt[k] = static_cast<uint16_t>(i);
      if (k < T) prnt[k + 1] = static_cast<uint16_t>(i);
    }
  }

  void Update(unsigned code) {
    if (freq[R] == MAX_FREQ) Reconst();
    unsigned c = prnt[code + T];
    do {
      const unsigned k = ++freq[c];
      if (k > freq[c + 1]) {
        // Swap with the last node of lower frequency, keeping the order sorted.
        unsigned l = c + 1;
        while (k > freq[l + 1]) ++l;
        freq[c] = freq[l];
        freq[l] = static_cast<uint16_t>(k);

        const unsigned i = son[c];
        prnt[i] = static_cast<uint16_t>(l);
        if (i < T) prnt[i + 1] = static_cast<uint16_t>(l);
        const unsigned j = son[l];
        son[l] = static_cast<uint16_t>(i);
        prnt[j] = static_cast<uint16_t>(c);
        if (j < T) prnt[j + 1] = static_cast<uint16_t>(c);
        son[c] = static_cast<uint16_t>(j);
        c = l;
      }
      c = prnt[c];
    } while (c != 0);
  }
};

// Output with the last N bytes kept in front as the match history; flushed to Sink in
// large writes. The history starts as the ring would: spaces up to the starting ring
// position, and zeros for the 60 ring positions a well-formed stream never reads first.
class Output {
 public:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kSlack = F + 8;  // a whole match plus an 8-byte copy overrun

  // Writes at most `limit` bytes to the sink: a damaged stream whose last match runs past
  // the declared size still yields exactly that size.
  Output(Stream& sink, uint64_t limit) : sink_(sink), win_(N + kChunk + kSlack), remaining_(limit) {
    std::memset(win_.data(), 0, F);
    std::memset(win_.data() + F, ' ', N - F);
    cur_ = win_.data() + N;
  }

  void Literal(uint8_t c) { *cur_++ = c; }

  // Copies `len` bytes from `distance` (1..N) back; the copy may overlap what it writes.
  void Match(unsigned distance, unsigned len) {
    uint8_t* dst = cur_;
    const uint8_t* src = cur_ - distance;
    if (distance >= 8) {
      for (unsigned k = 0; k < len; k += 8) std::memcpy(dst + k, src + k, 8);
    } else {
      for (unsigned k = 0; k < len; ++k) dst[k] = src[k];
    }
    cur_ += len;
  }

  void FlushIfFull() {
    if (cur_ >= win_.data() + N + kChunk) Flush();
  }

  void Flush() {
    uint8_t* start = win_.data() + N;
    const size_t produced = static_cast<size_t>(cur_ - start);
    if (produced == 0) return;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(produced, remaining_));
    if (n != 0 && sink_.Write(start, n) != n) failed_ = true;
    remaining_ -= n;
    std::memmove(win_.data(), cur_ - N, N);
    cur_ = start;
  }

  bool Failed() const { return failed_; }

 private:
  Stream& sink_;
  std::vector<uint8_t> win_;
  uint8_t* cur_;
  uint64_t remaining_;
  bool failed_ = false;
};

// Reads up to `n` bytes, retrying short reads; returns the count read.
size_t ReadUpTo(Stream& s, uint8_t* dst, size_t n) {
  size_t total = 0;
  while (total < n) {
    const size_t got = s.Read(dst + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace

void LzhufInit(LzhufDecoder& context) {
  context.Source.reset();
  context.Sink.reset();
  context.Ratio = 1.0f;
  context.ExpandedSize = 0;
  context.WriteFailed = false;
  context.FailFast = false;
  context.SourceEndedEarly = false;
  context.ProgressBar = nullptr;
}

bool LzhufDecode(LzhufDecoder& context) {
  context.WriteFailed = false;
  context.SourceEndedEarly = false;
  if (!context.Source || !context.Sink) return false;
  Stream& source = *context.Source;

  uint8_t header[kHeaderSize];
  if (ReadUpTo(source, header, kHeaderSize) != kHeaderSize) {
    // Too short to hold the size: nothing can be decoded, and "empty" would pass a
    // truncated stream off as a valid one.
    context.ExpandedSize = 0;
    context.Ratio = 1.0f;
    return false;
  }
  const uint32_t size = static_cast<uint32_t>(header[10]) | static_cast<uint32_t>(header[11]) << 8 |
                        static_cast<uint32_t>(header[12]) << 16 | static_cast<uint32_t>(header[13]) << 24;
  if (size == 0) {
    context.Ratio = 1.0f;
    context.ExpandedSize = 0;
    return true;
  }
  const bool fail_fast = context.FailFast;
  LzhufProgress* progress = context.ProgressBar;
  if (progress) progress->SetMaximum(size);

  HuffTree tree;
  tree.Start();
  BitInput in(source);
  Output out(*context.Sink, size);

  // 64-bit so that a final match running past a size near 2^32 cannot wrap the count.
  uint64_t count = 0;
  uint64_t next_report = 0;
  while (count < size) {
    in.Refill();
    // Walk from the root to a leaf, one bit per level.
    unsigned c = tree.son[R];
    while (c < T) c = tree.son[c + in.Bit()];
    c -= T;
    tree.Update(c);
    unsigned distance = 0;
    if (c >= 256) {
      // Position: the first byte selects the upper six bits and the code's length.
      unsigned i = in.Bits(8);
      const unsigned upper = kPos.d_code[i];
      const unsigned extra = kPos.d_len[i] - 2u;
      i = (i << extra) | in.Bits(extra);
      distance = ((upper << 6) | (i & 0x3f)) + 1;
    }
    // A step decoded from zero bits past the end is not data of the stream: none of it
    // is written.
    if (fail_fast && in.RanPastEnd()) {
      context.SourceEndedEarly = true;
      break;
    }
    if (c < 256) {
      out.Literal(static_cast<uint8_t>(c));
      ++count;
    } else {
      const unsigned len = c - (255 - THRESHOLD);
      out.Match(distance, len);
      count += len;
    }
    out.FlushIfFull();
    if (fail_fast && out.Failed()) break;
    if (count > next_report) {
      if (progress) progress->SetPosition(static_cast<uint32_t>(count < size ? count : size));
      next_report += kProgressStep;
    }
  }
  out.Flush();
  if (progress) progress->SetPosition(static_cast<uint32_t>(count < size ? count : size));

  context.WriteFailed = out.Failed();
  context.ExpandedSize = size;
  context.Ratio = static_cast<float>(static_cast<double>(source.Size()) / size);
  return !context.WriteFailed && !context.SourceEndedEarly;
}

void LzhufRelease(LzhufDecoder& context) {
  context.Source.reset();
  context.Sink.reset();
}

}  // namespace zi516
