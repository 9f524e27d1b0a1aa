// Expansion speed of the LZHUF decoder on a picture-like 24-bit bitmap of the size the
// about window expands (672,398 bytes) and on 700 KB of zeros, next to a straightforward
// byte-at-a-time decode (one 1-byte stream call per input and output byte, 16-bit bit
// buffer, ring indexed modulo its size) kept here only as a yardstick.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"
#include "lzhuf_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// 489 x 458, 24 bits per pixel: a sky-like vertical gradient, a radial highlight, a few
// flat shapes with hard edges, a text-like band of small blocks and sparse noise. It packs to
// under a fifth of its size, the same order as a real picture of that kind.
Bytes MakeBitmap() {
  constexpr int W = 489, H = 458;
  constexpr size_t kRow = (W * 3 + 3) / 4 * 4;
  Bytes b(54 + kRow * H, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, static_cast<uint32_t>(b.size()));
  PutU32(b, 10, 54);
  PutU32(b, 14, 40);
  PutU32(b, 18, W);
  PutU32(b, 22, H);
  PutU16(b, 26, 1);
  PutU16(b, 28, 24);
  PutU32(b, 34, static_cast<uint32_t>(kRow * H));
  std::mt19937 rng(516);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = &b[54 + kRow * y];
    for (int x = 0; x < W; ++x) {
      double r = 40 + 150.0 * y / H, g = 90 + 100.0 * y / H, bl = 200 - 60.0 * y / H;
      const double dx = x - 330, dy = y - 300;
      const double glow = std::exp(-(dx * dx + dy * dy) / 6000.0) * 90;
      r += glow;
      g += glow;
      bl += glow * 0.5;
      if (x > 40 && x < 200 && y > 60 && y < 180) r = 230, g = 230, bl = 225;              // panel
      if ((x - 120) * (x - 120) + (y - 330) * (y - 330) < 2500) r = 20, g = 160, bl = 60;  // disc
      if (y > 400 && y < 430 && x > 30 && x < 460 && (x / 6 + y / 5) % 3 != 0 && (x % 6) < 4)
        r = g = bl = 10;  // text-like band
      // Sparse noise, as in a dithered or photographic corner of an otherwise clean picture.
      const int noise = (rng() % 8 == 0) ? static_cast<int>(rng() % 5) - 2 : 0;
      auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[x * 3 + 0] = clamp(bl + noise);
      row[x * 3 + 1] = clamp(g + noise);
      row[x * 3 + 2] = clamp(r + noise);
    }
  }
  return b;
}

// --- straightforward reference decode ---------------------------------------------------
namespace ref {
constexpr int N = 4096, F = 60, THRESHOLD = 2, N_CHAR = 256 - THRESHOLD + F;
constexpr int T = N_CHAR * 2 - 1, R = T - 1;
constexpr unsigned MAX_FREQ = 0x8000;

struct State {
  uint16_t freq[T + 1];
  int prnt[T + N_CHAR];
  int son[T];
  uint8_t text_buf[N];
  unsigned getbuf = 0;  // 16 bits used
  unsigned getlen = 0;
  zi516::Stream* in;
  zi516::Stream* out;
  uint8_t d_code[256], d_len[256];

  int GetC() {
    uint8_t c;
    return in->Read(&c, 1) == 1 ? c : 0;
  }
  int GetBit() {
    while (getlen <= 8) {
      getbuf = (getbuf | (static_cast<unsigned>(GetC()) << (8 - getlen))) & 0xffff;
      getlen += 8;
    }
    const int i = (getbuf >> 15) & 1;
    getbuf = (getbuf << 1) & 0xffff;
    --getlen;
    return i;
  }
  int GetByte() {
    while (getlen <= 8) {
      getbuf = (getbuf | (static_cast<unsigned>(GetC()) << (8 - getlen))) & 0xffff;
      getlen += 8;
    }
    const int i = getbuf >> 8;
    getbuf = (getbuf << 8) & 0xffff;
    getlen -= 8;
    return i;
  }
  void StartHuff() {
    for (int i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = i + T;
      prnt[i + T] = i;
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq[j] = freq[i] + freq[i + 1];
      son[j] = i;
      prnt[i] = prnt[i + 1] = j;
    }
    freq[T] = 0xffff;
    prnt[R] = 0;
  }
  void Reconst() {
    int j = 0;
    for (int i = 0; i < T; ++i)
      if (son[i] >= T) {
        freq[j] = (freq[i] + 1) / 2;
        son[j] = son[i];
        ++j;
      }
    for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
      const unsigned f = freq[i] + freq[i + 1];
      int k = n - 1;
      while (f < freq[k]) --k;
      ++k;
      for (int m = n; m > k; --m) {
        freq[m] = freq[m - 1];
        son[m] = son[m - 1];
      }
      freq[k] = static_cast<uint16_t>(f);
      son[k] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = son[i];
      prnt[k] = i;
      if (k < T) prnt[k + 1] = i;
    }
  }
  void Update(int c) {
    if (freq[R] == MAX_FREQ) Reconst();
    c = prnt[c + T];
    do {
      const unsigned k = ++freq[c];
      int l = c + 1;
      if (k > freq[l]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = static_cast<uint16_t>(k);
        const int i = son[c];
        prnt[i] = l;
        if (i < T) prnt[i + 1] = l;
        const int j = son[l];
        son[l] = i;
        prnt[j] = c;
        if (j < T) prnt[j + 1] = c;
        son[c] = j;
        c = l;
      }
    } while ((c = prnt[c]) != 0);
  }
  int DecodeChar() {
    int c = son[R];
    while (c < T) c = son[c + GetBit()];
    c -= T;
    Update(c);
    return c;
  }
  int DecodePosition() {
    int i = GetByte();
    const int c = d_code[i] << 6;
    int j = d_len[i] - 2;
    while (j--) i = (i << 1) + GetBit();
    return c | (i & 0x3f);
  }
  bool Decode() {
    const int counts[] = {1, 3, 8, 12, 24, 16}, bits[] = {3, 4, 5, 6, 7, 8};
    for (int g = 0, byte = 0, upper = 0; g < 6; ++g)
      for (int k = 0; k < counts[g]; ++k, ++upper)
        for (int v = 0; v < (1 << (8 - bits[g])); ++v, ++byte) {
          d_code[byte] = static_cast<uint8_t>(upper);
          d_len[byte] = static_cast<uint8_t>(bits[g]);
        }
    uint8_t header[14];
    for (auto& h : header) h = static_cast<uint8_t>(GetC());
    const uint32_t size = header[10] | header[11] << 8 | header[12] << 16 | uint32_t{header[13]} << 24;
    if (size == 0) return true;
    StartHuff();
    std::memset(text_buf, ' ', N - F);
    std::memset(text_buf + N - F, 0, F);
    int r = N - F;
    bool failed = false;
    for (uint32_t count = 0; count < size;) {
      const int c = DecodeChar();
      if (c < 256) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (out->Write(&b, 1) != 1) failed = true;
        text_buf[r++] = b;
        r &= N - 1;
        ++count;
      } else {
        const int i = (r - DecodePosition() - 1) & (N - 1);
        const int j = c - 255 + THRESHOLD;
        for (int k = 0; k < j; ++k) {
          const uint8_t b = text_buf[(i + k) & (N - 1)];
          if (out->Write(&b, 1) != 1) failed = true;
          text_buf[r++] = b;
          r &= N - 1;
          ++count;
        }
      }
    }
    return !failed;
  }
};

Bytes Decode(const Bytes& stream) {
  zi516::MemoryStream in(stream), out;
  auto s = std::make_unique<State>();
  s->in = &in;
  s->out = &out;
  if (!s->Decode()) std::abort();
  return out.Data();
}
}  // namespace ref

Bytes Decode(const Bytes& stream) {
  zi516::LzhufDecoder d;
  zi516::LzhufInit(d);
  d.Source = std::make_unique<zi516::MemoryStream>(stream);
  auto sink = std::make_unique<zi516::MemoryStream>();
  zi516::MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  if (!zi516::LzhufDecode(d)) std::abort();
  Bytes out = std::move(raw->Data());
  zi516::LzhufRelease(d);
  return out;
}

struct Input {
  Bytes plain;
  Bytes packed;
};

const Input& Picture() {
  static const Input in = [] {
    Input i{MakeBitmap(), {}};
    i.packed = zi516::pack::LzhufCompress(i.plain);
    // Both decoders must agree with the input before any timing means anything.
    if (Decode(i.packed) != i.plain || ref::Decode(i.packed) != i.plain) {
      std::fprintf(stderr, "bench_lzhuf: round trip failed\n");
      std::abort();
    }
    std::fprintf(stderr, "picture: %zu bytes -> %zu packed\n", i.plain.size(), i.packed.size());
    return i;
  }();
  return in;
}

const Input& Zeros() {
  static const Input in = [] {
    Input i{Bytes(700 * 1024, 0), {}};
    i.packed = zi516::pack::LzhufCompress(i.plain);
    if (Decode(i.packed) != i.plain || ref::Decode(i.packed) != i.plain) std::abort();
    return i;
  }();
  return in;
}

template <Bytes (*Fn)(const Bytes&)>
void Run(benchmark::State& state, const Input& in) {
  for (auto _ : state) {
    Bytes out = Fn(in.packed);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
}

void BM_DecodePicture(benchmark::State& s) { Run<Decode>(s, Picture()); }
void BM_DecodePictureReference(benchmark::State& s) { Run<ref::Decode>(s, Picture()); }
void BM_DecodeZeros(benchmark::State& s) { Run<Decode>(s, Zeros()); }
void BM_DecodeZerosReference(benchmark::State& s) { Run<ref::Decode>(s, Zeros()); }
void BM_CompressPicture(benchmark::State& s) {
  const Input& in = Picture();
  for (auto _ : s) {
    Bytes out = zi516::pack::LzhufCompress(in.plain);
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(in.plain.size()));
}

BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePictureReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeZerosReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
