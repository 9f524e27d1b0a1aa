#include "lzhuf_encoder.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace zi516::pack {
namespace {

constexpr int N = 4096;                      // ring size
constexpr int F = 60;                        // longest match
constexpr int THRESHOLD = 2;                 // matches are at least THRESHOLD + 1 bytes
constexpr int NIL = N;                       // "no node" in the search trees
constexpr int N_CHAR = 256 - THRESHOLD + F;  // literals and match lengths
constexpr int T = N_CHAR * 2 - 1;            // Huffman tree nodes
constexpr int R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;        // root frequency that triggers a rebuild
constexpr size_t kLeadingBlock = 10;

// Codes for the upper six bits of a match position: group g covers kGroupCount[g]
// consecutive values, each with a code of kGroupBits[g] bits. Codes are assigned in
// order, which gives the prefix code the decoder's first-byte tables describe.
constexpr int kGroupCount[] = {1, 3, 8, 12, 24, 16};
constexpr int kGroupBits[] = {3, 4, 5, 6, 7, 8};

struct PositionCodes {
  std::array<uint8_t, 64> len{};
  std::array<uint8_t, 64> code{};  // left-aligned in a byte
};

constexpr PositionCodes MakePositionCodes() {
  PositionCodes t{};
  int upper = 0;
  unsigned next = 0;  // next code, left-aligned in 8 bits
  for (int g = 0; g < 6; ++g) {
    for (int k = 0; k < kGroupCount[g]; ++k) {
      t.len[upper] = static_cast<uint8_t>(kGroupBits[g]);
      t.code[upper] = static_cast<uint8_t>(next);
      next += 1u << (8 - kGroupBits[g]);
      ++upper;
    }
  }
  return t;
}
constexpr PositionCodes kPosition = MakePositionCodes();

class Encoder {
 public:
  explicit Encoder(std::vector<uint8_t>& out) : out_(out) { StartHuff(); }

  void Run(std::span<const uint8_t> data);

 private:
  // --- bit output -------------------------------------------------------------------
  void PutBits(unsigned count, uint32_t value) {  // the low `count` bits, count <= 24
    acc_ = (acc_ << count) | (value & ((1u << count) - 1));
    nbits_ += count;
    while (nbits_ >= 8) {
      nbits_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> nbits_));
    }
  }
  void Flush() {
    if (nbits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - nbits_)));
    nbits_ = 0;
  }

  // --- adaptive Huffman -------------------------------------------------------------
  void StartHuff();
  void Reconst();
  void Update(int c);
  void EncodeChar(int c);
  void EncodePosition(unsigned pos) {
    const unsigned upper = pos >> 6;
    PutBits(kPosition.len[upper], kPosition.code[upper] >> (8 - kPosition.len[upper]));
    PutBits(6, pos & 0x3f);
  }

  // --- match search -----------------------------------------------------------------
  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);

  std::vector<uint8_t>& out_;
  uint32_t acc_ = 0;
  unsigned nbits_ = 0;

  std::array<uint16_t, T + 1> freq_{};
  std::array<int16_t, T + N_CHAR> prnt_{};
  std::array<int16_t, T> son_{};

  // The ring, followed by a copy of its first F - 1 bytes so a comparison can run past
  // the end without wrapping.
  std::array<uint8_t, N + F - 1> text_{};
  std::array<int, N + 1> lson_{};
  std::array<int, N + 257> rson_{};  // N + 1 .. N + 256: roots, one per first byte
  std::array<int, N + 1> dad_{};
  int match_position_ = 0;
  int match_length_ = 0;
};

void Encoder::StartHuff() {
  for (int i = 0; i < N_CHAR; ++i) {
    freq_[i] = 1;
    son_[i] = static_cast<int16_t>(i + T);
    prnt_[i + T] = static_cast<int16_t>(i);
  }
  for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
    freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<int16_t>(i);
    prnt_[i] = prnt_[i + 1] = static_cast<int16_t>(j);
  }
  freq_[T] = 0xffff;  // sentinel: stops the search for a swap partner
  prnt_[R] = 0;
}

void Encoder::Reconst() {
  // Leaves to the front, frequencies halved (rounded up so none becomes 0).
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (son_[i] >= T) {
      freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
      son_[j] = son_[i];
      ++j;
    }
  }
  // Join pairs in order, keeping the table sorted by frequency.
  for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
    const uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    int k = n - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::memmove(&freq_[k + 1], &freq_[k], sizeof(freq_[0]) * (n - k));
    std::memmove(&son_[k + 1], &son_[k], sizeof(son_[0]) * (n - k));
    freq_[k] = f;
    son_[k] = static_cast<int16_t>(i);
  }
  for (int i = 0; i < T; ++i) {
    const int k = son_[i];
    prnt_[k] = static_cast<int16_t>(i);
    if (k < T) prnt_[k + 1] = static_cast<int16_t>(i);
  }
}

void Encoder::Update(int c) {
  if (freq_[R] == MAX_FREQ) Reconst();
  c = prnt_[c + T];
  do {
    const unsigned k = ++freq_[c];
    int l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = static_cast<uint16_t>(k);

      const int i = son_[c];
      prnt_[i] = static_cast<int16_t>(l);
      if (i < T) prnt_[i + 1] = static_cast<int16_t>(l);
      const int j = son_[l];
      son_[l] = static_cast<int16_t>(i);
      prnt_[j] = static_cast<int16_t>(c);
      if (j < T) prnt_[j + 1] = static_cast<int16_t>(c);
      son_[c] = static_cast<int16_t>(j);
      c = l;
    }
    c = prnt_[c];
  } while (c != 0);
}

void Encoder::EncodeChar(int c) {
  // Walk leaf to root; an odd node is the second child (bit 1). The path is collected
  // root-last, so the bits come out in reverse. A Huffman tree over weights below
  // MAX_FREQ is far shallower than the array, but the array costs nothing.
  std::array<uint8_t, T> path;
  int depth = 0;
  for (int k = prnt_[c + T]; k != R; k = prnt_[k]) path[depth++] = static_cast<uint8_t>(k & 1);
  while (depth > 0) {
    int chunk = depth < 24 ? depth : 24;
    uint32_t bits = 0;
    for (int n = 0; n < chunk; ++n) bits = (bits << 1) | path[--depth];
    PutBits(static_cast<unsigned>(chunk), bits);
  }
  Update(c);
}

void Encoder::InitTree() {
  for (int i = N + 1; i <= N + 256; ++i) rson_[i] = NIL;
  for (int i = 0; i < N; ++i) dad_[i] = NIL;
}

// Inserts the string at ring position r into its tree and leaves the longest match among
// the strings already there in match_length_/match_position_ (the smaller distance wins a
// tie). A string equal over all F bytes replaces the older node.
void Encoder::InsertNode(int r) {
  int cmp = 1;
  const uint8_t* key = &text_[r];
  int p = N + 1 + key[0];
  rson_[r] = lson_[r] = NIL;
  match_length_ = 0;
  for (;;) {
    if (cmp >= 0) {
      if (rson_[p] != NIL) {
        p = rson_[p];
      } else {
        rson_[p] = r;
        dad_[r] = p;
        return;
      }
    } else {
      if (lson_[p] != NIL) {
        p = lson_[p];
      } else {
        lson_[p] = r;
        dad_[r] = p;
        return;
      }
    }
    int i = 1;
    for (; i < F; ++i) {
      cmp = key[i] - text_[p + i];
      if (cmp != 0) break;
    }
    if (i > THRESHOLD) {
      const int distance = ((r - p) & (N - 1)) - 1;
      if (i > match_length_) {
        match_position_ = distance;
        match_length_ = i;
        if (match_length_ >= F) break;
      } else if (i == match_length_ && distance < match_position_) {
        match_position_ = distance;
      }
    }
  }
  // Full-length match: node p is replaced by r.
  dad_[r] = dad_[p];
  lson_[r] = lson_[p];
  rson_[r] = rson_[p];
  dad_[lson_[p]] = r;
  dad_[rson_[p]] = r;
  if (rson_[dad_[p]] == p) {
    rson_[dad_[p]] = r;
  } else {
    lson_[dad_[p]] = r;
  }
  dad_[p] = NIL;
}

void Encoder::DeleteNode(int p) {
  if (dad_[p] == NIL) return;
  int q;
  if (rson_[p] == NIL) {
    q = lson_[p];
  } else if (lson_[p] == NIL) {
    q = rson_[p];
  } else {
    q = lson_[p];
    if (rson_[q] != NIL) {
      do {
        q = rson_[q];
      } while (rson_[q] != NIL);
      rson_[dad_[q]] = lson_[q];
      dad_[lson_[q]] = dad_[q];
      lson_[q] = lson_[p];
      dad_[lson_[p]] = q;
    }
    rson_[q] = rson_[p];
    dad_[rson_[p]] = q;
  }
  dad_[q] = dad_[p];
  if (rson_[dad_[p]] == p) {
    rson_[dad_[p]] = q;
  } else {
    lson_[dad_[p]] = q;
  }
  dad_[p] = NIL;
}

void Encoder::Run(std::span<const uint8_t> data) {
  size_t next = 0;  // next input byte
  InitTree();
  int s = 0;
  int r = N - F;
  // The decoder starts with spaces behind r, so a first match may reach back into them.
  std::memset(text_.data(), ' ', N - F);
  std::memset(text_.data() + N, ' ', F - 1);
  int len = 0;
  for (; len < F && next < data.size(); ++len) text_[r + len] = data[next++];
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (match_length_ > len) match_length_ = len;
    if (match_length_ <= THRESHOLD) {
      match_length_ = 1;
      EncodeChar(text_[r]);
    } else {
      EncodeChar(255 - THRESHOLD + match_length_);
      EncodePosition(static_cast<unsigned>(match_position_));
    }
    const int last_match_length = match_length_;
    int i = 0;
    for (; i < last_match_length && next < data.size(); ++i) {
      const uint8_t c = data[next++];
      DeleteNode(s);
      text_[s] = c;
      if (s < F - 1) text_[s + N] = c;
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    for (; i < last_match_length; ++i) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
  Flush();
}

}  // namespace

std::vector<uint8_t> LzhufCompress(std::span<const uint8_t> data) {
  if (data.size() > std::numeric_limits<uint32_t>::max()) return {};
  std::vector<uint8_t> out(kLeadingBlock, 0);
  out.reserve(kLeadingBlock + 4 + data.size() / 2 + 64);
  const auto size = static_cast<uint32_t>(data.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(size >> (8 * k)));
  if (data.empty()) return out;
  // The encoder's tables are large; keep them off the stack.
  auto encoder = std::make_unique<Encoder>(out);
  encoder->Run(data);
  return out;
}

}  // namespace zi516::pack
