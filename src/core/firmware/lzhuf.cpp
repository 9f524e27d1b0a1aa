#include "core/firmware/lzhuf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bits from Source, most significant first, read in large chunks into a left-aligned
// 64-bit accumulator. Below its valid bits the accumulator holds either the stream's next
// bits or zeros; once the input has ended they are zeros, which lets the end of input read
// as an endless run of zero bits. Those bits are counted, to tell when the code has taken
// one of them.
class BitInput {
 public:
  explicit BitInput(Stream& source) : source_(source), buf_(kChunk) {}

  // At least 57 valid bits afterwards.
  void Refill() {
    if (nbits_ > 56) return;
    if (end_ - next_ >= 8) {
      // Eight bytes at once; only the whole bytes that fit are counted as taken, and the
      // rest are the same bits the next refill puts there again.
      uint64_t word;
      std::memcpy(&word, next_, 8);
      acc_ |= BigEndian(word) >> nbits_;
      next_ += (63 - nbits_) >> 3;
      nbits_ |= 56;
      return;
    }
    RefillSlow();
  }
  // The next 64 bits; after Refill the first 57 are code bits (or zeros past the end).
  uint64_t Peek() const { return acc_; }
  void Skip(unsigned count) {
    acc_ <<= count;
    nbits_ -= count;
  }
  // True once a bit past the end of the input has been taken: the zero bits added at the
  // end are the last in the accumulator, so fewer valid bits than added ones means so.
  bool RanPastEnd() const { return nbits_ < padding_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;

  static uint64_t BigEndian(uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
    return v;
  }

  void RefillSlow() {
    if (!eof_ && Fill() && end_ - next_ >= 8) {
      Refill();
      return;
    }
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

  bool Fill() {
    if (eof_) return false;
    // Keep the unread bytes: the fast refill wants eight at once.
    const size_t left = static_cast<size_t>(end_ - next_);
    if (left != 0) std::memmove(buf_.data(), next_, left);
    const size_t got = source_.Read(buf_.data() + left, buf_.size() - left);
    next_ = buf_.data();
    end_ = next_ + left + got;
    if (got == 0) eof_ = true;
    return got != 0;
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
  // After the sentinel freq[T], padding of the same value lets the search for a swap
  // partner read eight entries at a time.
  static constexpr unsigned kFreqPadding = 8;
  // prnt[kNoNode] takes the second parent link of a leaf, which has none, so that a swap
  // writes both links without a branch.
  static constexpr unsigned kNoNode = T + N_CHAR;
  alignas(16) std::array<uint16_t, T + 1 + kFreqPadding> freq;
  std::array<uint16_t, T> son;
  std::array<uint16_t, T + N_CHAR + 1> prnt;

  // The first kTopBits levels of the walk, by table: for each value of the next kTopBits
  // bits, the son value the walk reaches (a leaf's, or the pair to go on from) and the
  // bits it took. The nodes whose son entries the table was made from are marked, with the
  // bits that lead to them; when such a node changes places, the table is made again for
  // the prefixes below it. Leaves are mostly deeper, where nodes move often; up here they
  // seldom do.
  static constexpr unsigned kTopBits = 6;
  struct TopEntry {
    uint16_t value;
    uint16_t bits;
    std::array<uint16_t, kTopBits> path;  // the nodes of those bits
  };
  std::array<TopEntry, 1u << kTopBits> top;
  std::array<uint8_t, T> top_depth;   // bits that lead to the node; 0: not in the table
  std::array<uint8_t, T> top_prefix;  // their value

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
    for (unsigned i = T; i < freq.size(); ++i) freq[i] = 0xffff;  // sentinel: the search stops here
    prnt[R] = 0;
    MakeTop();
  }

  void MakeTop() {
    top_depth.fill(0);
    std::array<uint16_t, kTopBits> path{};
    Fill(son[R], 0, 0, path);
  }
  // Makes the entries whose first `depth` bits are `prefix` (through the nodes in `path`),
  // reached at son value v, and marks the nodes read on the way.
  void Fill(unsigned v, unsigned prefix, unsigned depth, std::array<uint16_t, kTopBits>& path) {
    if (v >= T || depth == kTopBits) {
      const unsigned shift = kTopBits - depth;
      for (unsigned e = prefix << shift, end = (prefix + 1) << shift; e < end; ++e) {
        top[e] = {static_cast<uint16_t>(v), static_cast<uint16_t>(depth), path};
      }
      return;
    }
    for (unsigned bit = 0; bit < 2; ++bit) {
      const unsigned x = v + bit;
      top_depth[x] = static_cast<uint8_t>(depth + 1);
      top_prefix[x] = static_cast<uint8_t>(prefix << 1 | bit);
      path[depth] = static_cast<uint16_t>(x);
      Fill(son[x], prefix << 1 | bit, depth + 1, path);
    }
  }
  // Makes the entries below node x, in the table, again.
  void Refill(unsigned x) {
    const unsigned depth = top_depth[x];
    std::array<uint16_t, kTopBits> path = top[top_prefix[x] << (kTopBits - depth)].path;
    Fill(son[x], top_prefix[x], depth, path);
  }
  // Clears the marks below node x (which is in the table), as Fill made them.
  void Unmark(unsigned x) {
    const unsigned v = son[x];
    if (v >= T || top_depth[x] == kTopBits) return;
    for (unsigned bit = 0; bit < 2; ++bit) {
      Unmark(v + bit);
      top_depth[v + bit] = 0;
    }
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
    MakeTop();
  }

  // The last node from `from` - 1 on whose frequency is below k, given that the one at
  // `from` - 1 is. Frequencies are sorted, so those below k are a leading run; runs are
  // mostly short, so eight at a time.
  unsigned LastBelow(unsigned from, unsigned k) const {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(static_cast<short>(k - 1));
    const __m128i zero = _mm_setzero_si128();
    for (unsigned at = from;; at += 8) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&freq[at]));
      // f - (k - 1), saturated at 0, is 0 exactly where f < k.
      const unsigned mask =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(f, below), zero)));
      if (mask != 0xffff) return at + static_cast<unsigned>(std::countr_one(mask)) / 2 - 1;
    }
#else
    unsigned l = from;
    while (k > freq[l]) ++l;
    return l - 1;
#endif
  }

  // Points the parent links of what son entry `node` names at `to`: one for a leaf, two
  // for a pair of nodes.
  void Relink(unsigned node, unsigned to) {
    prnt[node] = static_cast<uint16_t>(to);
    prnt[node < T ? node + 1 : kNoNode] = static_cast<uint16_t>(to);
  }

  // Node c, whose frequency just became k, changes place with node l, the last one of
  // lower frequency.
  void Exchange(unsigned c, unsigned l, unsigned k) {
    freq[c] = freq[l];
    freq[l] = static_cast<uint16_t>(k);
    const unsigned i = son[c];
    const unsigned j = son[l];
    Relink(i, l);
    Relink(j, c);
    if ((top_depth[c] | top_depth[l]) != 0) {
      // Neither node is above the other (each is below its parents in frequency), so
      // their places keep their bits; what hangs below them is made again.
      if (top_depth[c] != 0) Unmark(c);
      if (top_depth[l] != 0) Unmark(l);
      son[l] = static_cast<uint16_t>(i);
      son[c] = static_cast<uint16_t>(j);
      if (top_depth[c] != 0) Refill(c);
      if (top_depth[l] != 0) Refill(l);
      return;
    }
    son[l] = static_cast<uint16_t>(i);
    son[c] = static_cast<uint16_t>(j);
  }

  // Increments the frequencies from node c up to the root, moving each node that now
  // exceeds the next one behind the last node of lower frequency.
  void Climb(unsigned c) {
    do {
      const unsigned k = ++freq[c];
      if (k > freq[c + 1]) {
        const unsigned l = LastBelow(c + 2, k);
        Exchange(c, l, k);
        c = l;
      }
      c = prnt[c];
    } while (c != 0);
  }

  // Counts one more of `code`, whose leaf the walk reached through path[0] (a child of the
  // root) to path[depth - 1]. While no node moves, the walk's path is the way up, and no
  // step waits for the load of a parent link.
  void Update(unsigned code, const uint16_t* path, unsigned depth) {
    if (freq[R] == MAX_FREQ) {
      Reconst();
      Climb(prnt[code + T]);
      return;
    }
    for (unsigned i = depth; i-- > 0;) {
      const unsigned c = path[i];
      const unsigned k = ++freq[c];
      if (k > freq[c + 1]) {
        const unsigned l = LastBelow(c + 2, k);
        Exchange(c, l, k);
        Climb(prnt[l]);
        return;
      }
    }
    ++freq[R];
  }
};

// Output with the last N bytes kept in front as the match history; flushed to Sink in
// large writes. The history starts as the ring would: spaces up to the starting ring
// position, and zeros for the 60 ring positions a well-formed stream never reads first.
class Output {
 public:
  static constexpr size_t kChunk = 64 * 1024;
  // Room after the chunk: a match starts inside it, and its copy writes up to 67 bytes
  // from there (a 64-byte block, or a pattern word stored 59 bytes in).
  static constexpr size_t kSlack = 72;
  // For a distance d below 8: the mask of d bytes, the multiplier that repeats them
  // through a word, and the largest multiple of d that is at most 8.
  static constexpr uint64_t kPatternMask[8] = {0,          0xff,         0xffff,         0xffffff,
                                               0xffffffff, 0xffffffffff, 0xffffffffffff, 0xffffffffffffff};
  static constexpr uint64_t kPatternRepeat[8] = {0,
                                                 0x0101010101010101,
                                                 0x0001000100010001,
                                                 0x0001000001000001,
                                                 0x0000000100000001,
                                                 0x0000010000000001,
                                                 0x0001000000000001,
                                                 0x0100000000000001};
  static constexpr uint8_t kPatternStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};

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
    cur_ += len;
    if (distance >= F) {
      // No match is longer than F: from F back, none reads its own bytes, so it is read
      // whole before it is written.
      uint8_t block[64];
      std::memcpy(block, src, sizeof block);
      std::memcpy(dst, block, sizeof block);
      return;
    }
    if (distance >= 16) {
      for (unsigned k = 0; k < len; k += 16) std::memcpy(dst + k, src + k, 16);
      return;
    }
    if (distance >= 8) {
      for (unsigned k = 0; k < len; k += 8) std::memcpy(dst + k, src + k, 8);
      return;
    }
    if constexpr (std::endian::native != std::endian::little) {
      for (unsigned k = 0; k < len; ++k) dst[k] = src[k];
      return;
    }
    // A distance below 8 repeats its last `distance` bytes: they are made into a word of
    // that pattern once and stored at multiples of the distance, so that no read waits
    // for a store of this copy (the bytes read past the pattern are masked off).
    uint64_t word;
    std::memcpy(&word, src, sizeof word);
    word = (word & kPatternMask[distance]) * kPatternRepeat[distance];
    const unsigned step = kPatternStep[distance];
    for (unsigned k = 0; k < len; k += step) std::memcpy(dst + k, &word, sizeof word);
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
  // Room in the sink for the output, as far as the code can hold it: a step of at least
  // 10 bits (a 1-bit character, a 9-bit position) yields at most 60 bytes, 48 per byte of
  // code. A header alone cannot make a memory sink set aside gigabytes.
  const uint64_t code_bytes = source.Size() > source.Position() ? source.Size() - source.Position() : 0;
  context.Sink->ExpectWrite(std::min<uint64_t>(size, code_bytes * 48 + F));

  HuffTree tree;
  tree.Start();
  BitInput in(source);
  Output out(*context.Sink, size);

  // 64-bit so that a final match running past a size near 2^32 cannot wrap the count.
  uint64_t count = 0;
  uint64_t next_report = 0;
  uint16_t path[64];  // nodes of the walk from the root
  while (count < size) {
    // One step needs at most 22 bits for the character (the tree keeps the sibling
    // property, so it is a Huffman tree of weights from 1 up to the root's 0x8000: a leaf
    // at depth d would need a root weight of at least the Fibonacci number F(d + 2)) and
    // 14 for a position: both come from one refill of at least 57 bits.
    in.Refill();
    uint64_t bits = in.Peek();
    // The first levels from the table, the rest one bit per level.
    const HuffTree::TopEntry& top = tree.top[bits >> (64 - HuffTree::kTopBits)];
    unsigned c = top.value;
    unsigned taken = top.bits;
    std::memcpy(path, top.path.data(), sizeof(top.path));
    bits <<= taken;
    while (c < T) {
      c += static_cast<unsigned>(bits >> 63);
      path[taken++] = static_cast<uint16_t>(c);
      c = tree.son[c];
      bits <<= 1;
    }
    c -= T;
    tree.Update(c, path, taken);
    unsigned distance = 0;
    if (c >= 256) {
      // Position: the first byte selects the upper six bits and the code's length; the
      // low six bits are the last six of the code.
      const unsigned first = static_cast<unsigned>(bits >> 56);
      const unsigned length = kPos.d_len[first];
      const unsigned code = static_cast<unsigned>(bits >> (64 - length - 6));
      distance = ((unsigned{kPos.d_code[first]} << 6) | (code & 0x3f)) + 1;
      taken += length + 6;
    }
    in.Skip(taken);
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
