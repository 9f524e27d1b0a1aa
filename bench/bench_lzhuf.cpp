// Expansion speed of the LZHUF decoder next to the published 1988 decoder ported as it
// stands (the yardstick; goal: at least twice its speed), on gradient_bmp, a 24-bit
// picture packed by the published encoder (tests/data/lzhuf-golden), on a photo-like
// 24-bit bitmap of the size the about window expands (672,398 bytes), on the about picture
// itself as the program's build draws and packs it (where the program is built) and on
// 700 KB of zeros.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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
      // Grain in every channel of one pixel in four, as in a scanned or photographed
      // picture: it leaves far fewer long matches than a clean drawing.
      auto grain = [&] { return rng() % 4 == 0 ? static_cast<int>(rng() % 5) - 2 : 0; };
      auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[x * 3 + 0] = clamp(bl + grain());
      row[x * 3 + 1] = clamp(g + grain());
      row[x * 3 + 2] = clamp(r + grain());
    }
  }
  return b;
}

// --- the yardstick: the published 1988 decoder, ported as it stands ---------------------
// Its loops, tables and data types unchanged (unsigned freq, int prnt and son, module-wide
// state, the 16-bit bit buffer of its time); getc and putc become byte reads and writes on
// memory buffers, so no stream call and no virtual call is timed. Built here only.
namespace published {
#define N 4096
#define F 60
#define THRESHOLD 2
#define N_CHAR (256 - THRESHOLD + F)
#define T (N_CHAR * 2 - 1)
#define R (T - 1)
#define MAX_FREQ 0x8000

const unsigned char* in_ptr;
const unsigned char* in_end;
unsigned char* out_ptr;
int getc_(void) { return in_ptr < in_end ? *in_ptr++ : -1; }
void putc_(int c) { *out_ptr++ = static_cast<unsigned char>(c); }

unsigned char text_buf[N + F - 1];

unsigned char d_code[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0D, 0x0D, 0x0D, 0x0D, 0x0E, 0x0E, 0x0E, 0x0E, 0x0F, 0x0F, 0x0F, 0x0F,
    0x10, 0x10, 0x10, 0x10, 0x11, 0x11, 0x11, 0x11, 0x12, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13, 0x13,
    0x14, 0x14, 0x14, 0x14, 0x15, 0x15, 0x15, 0x15, 0x16, 0x16, 0x16, 0x16, 0x17, 0x17, 0x17, 0x17,
    0x18, 0x18, 0x19, 0x19, 0x1A, 0x1A, 0x1B, 0x1B, 0x1C, 0x1C, 0x1D, 0x1D, 0x1E, 0x1E, 0x1F, 0x1F,
    0x20, 0x20, 0x21, 0x21, 0x22, 0x22, 0x23, 0x23, 0x24, 0x24, 0x25, 0x25, 0x26, 0x26, 0x27, 0x27,
    0x28, 0x28, 0x29, 0x29, 0x2A, 0x2A, 0x2B, 0x2B, 0x2C, 0x2C, 0x2D, 0x2D, 0x2E, 0x2E, 0x2F, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

unsigned char d_len[256] = {
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
};

unsigned short getbuf = 0;  // the original's 16-bit unsigned int
unsigned char getlen = 0;

int GetBit(void) /* get one bit */
{
  int i;

  while (getlen <= 8) {
    if ((i = getc_()) < 0) i = 0;
    getbuf |= i << (8 - getlen);
    getlen += 8;
  }
  i = getbuf;
  getbuf <<= 1;
  getlen--;
  return (i >> 15) & 1;  // the original's (i < 0) on a 16-bit int
}

int GetByte(void) /* get one byte */
{
  int i;

  while (getlen <= 8) {
    if ((i = getc_()) < 0) i = 0;
    getbuf |= i << (8 - getlen);
    getlen += 8;
  }
  i = getbuf;
  getbuf <<= 8;
  getlen -= 8;
  return i >> 8;
}

unsigned freq[T + 1]; /* frequency table */
int prnt[T + N_CHAR]; /* pointers to parent nodes, except for the */
                      /* elements [T..T + N_CHAR - 1] which are used to get */
                      /* the positions of leaves corresponding to the codes. */
int son[T];           /* pointers to child nodes (son[], son[] + 1) */

void StartHuff(void) {
  int i, j;

  for (i = 0; i < N_CHAR; i++) {
    freq[i] = 1;
    son[i] = i + T;
    prnt[i + T] = i;
  }
  i = 0;
  j = N_CHAR;
  while (j <= R) {
    freq[j] = freq[i] + freq[i + 1];
    son[j] = i;
    prnt[i] = prnt[i + 1] = j;
    i += 2;
    j++;
  }
  freq[T] = 0xffff;
  prnt[R] = 0;
}

void reconst(void) {
  int i, j, k;
  unsigned f, l;

  /* collect leaf nodes in the first half of the table */
  /* and replace the freq by (freq + 1) / 2. */
  j = 0;
  for (i = 0; i < T; i++) {
    if (son[i] >= T) {
      freq[j] = (freq[i] + 1) / 2;
      son[j] = son[i];
      j++;
    }
  }
  /* begin constructing tree by connecting sons */
  for (i = 0, j = N_CHAR; j < T; i += 2, j++) {
    k = i + 1;
    f = freq[j] = freq[i] + freq[k];
    for (k = j - 1; f < freq[k]; k--)
      ;
    k++;
    l = (j - k) * sizeof(freq[0]);
    memmove(&freq[k + 1], &freq[k], l);
    freq[k] = f;
    l = (j - k) * sizeof(son[0]);
    memmove(&son[k + 1], &son[k], l);
    son[k] = i;
  }
  /* connect prnt */
  for (i = 0; i < T; i++) {
    if ((k = son[i]) >= T) {
      prnt[k] = i;
    } else {
      prnt[k] = prnt[k + 1] = i;
    }
  }
}

void update(int c) {
  int i, j, l;
  unsigned k;

  if (freq[R] == MAX_FREQ) {
    reconst();
  }
  c = prnt[c + T];
  do {
    k = ++freq[c];

    /* if the order is disturbed, exchange nodes */
    if (k > freq[l = c + 1]) {
      while (k > freq[++l])
        ;
      l--;
      freq[c] = freq[l];
      freq[l] = k;

      i = son[c];
      prnt[i] = l;
      if (i < T) prnt[i + 1] = l;

      j = son[l];
      son[l] = i;

      prnt[j] = c;
      if (j < T) prnt[j + 1] = c;
      son[c] = j;

      c = l;
    }
  } while ((c = prnt[c]) != 0); /* repeat up to root */
}

int DecodeChar(void) {
  unsigned c;

  c = son[R];

  /* travel from root to leaf, */
  /* choosing the smaller child node (son[]) if the read bit is 0, */
  /* the bigger (son[]+1} if 1 */
  while (c < T) {
    c += GetBit();
    c = son[c];
  }
  c -= T;
  update(c);
  return c;
}

int DecodePosition(void) {
  unsigned i, j, c;

  /* recover upper 6 bits from table */
  i = GetByte();
  c = (unsigned)d_code[i] << 6;
  j = d_len[i];

  /* read lower 6 bits verbatim */
  j -= 2;
  while (j--) {
    i = (i << 1) + GetBit();
  }
  return c | (i & 0x3f);
}

void Decode(unsigned long textsize) /* recover */
{
  int i, j, k, r, c;
  unsigned long count;

  if (textsize == 0) return;
  StartHuff();
  for (i = 0; i < N - F; i++) text_buf[i] = ' ';
  r = N - F;
  for (count = 0; count < textsize;) {
    c = DecodeChar();
    if (c < 256) {
      putc_(c);
      text_buf[r++] = c;
      r &= (N - 1);
      count++;
    } else {
      i = (r - DecodePosition() - 1) & (N - 1);
      j = c - 255 + THRESHOLD;
      for (k = 0; k < j; k++) {
        c = text_buf[(i + k) & (N - 1)];
        putc_(c);
        text_buf[r++] = c;
        r &= (N - 1);
        count++;
      }
    }
  }
}

#undef N
#undef F
#undef THRESHOLD
#undef N_CHAR
#undef T
#undef R
#undef MAX_FREQ

// Our stream layout around it: the 10-byte leading block and the size, read with getc.
Bytes Decode(const Bytes& stream) {
  in_ptr = stream.data();
  in_end = stream.data() + stream.size();
  getbuf = 0;
  getlen = 0;
  for (int k = 0; k < 10; ++k) getc_();
  unsigned long textsize = 0;
  for (int k = 0; k < 4; ++k) textsize |= static_cast<unsigned long>(getc_() & 0xff) << (8 * k);
  Bytes out(textsize + 60);  // a final match of a damaged stream may run past the size
  out_ptr = out.data();
  Decode(textsize);
  out.resize(textsize);
  return out;
}
}  // namespace published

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
    if (Decode(i.packed) != i.plain || published::Decode(i.packed) != i.plain) {
      std::fprintf(stderr, "bench_lzhuf: round trip failed\n");
      std::abort();
    }
    std::fprintf(stderr, "picture: %zu bytes -> %zu packed\n", i.plain.size(), i.packed.size());
    return i;
  }();
  return in;
}

// A stream of the published encoder: nothing of ours is involved in making it.
const Input& GradientBmp() {
  static const Input in = [] {
    Input i;
    const std::string dir = ZI516_SOURCE_DIR "/tests/data/lzhuf-golden/";
    if (!zi516::ReadWholeFile(dir + "gradient_bmp.bin", i.plain) ||
        !zi516::ReadWholeFile(dir + "gradient_bmp.lzh", i.packed) || Decode(i.packed) != i.plain ||
        published::Decode(i.packed) != i.plain) {
      std::fprintf(stderr, "bench_lzhuf: gradient_bmp does not expand\n");
      std::abort();
    }
    return i;
  }();
  return in;
}

#ifdef ZI516_ABOUT_ART_DIR
// The about window's own picture, drawn and packed by the build: what the program expands.
const Input& AboutPicture() {
  static const Input in = [] {
    Input i;
    const std::string dir = ZI516_ABOUT_ART_DIR "/";
    if (!zi516::ReadWholeFile(dir + "about.bmp", i.plain) ||
        !zi516::ReadWholeFile(dir + "about.lzh", i.packed) || Decode(i.packed) != i.plain ||
        published::Decode(i.packed) != i.plain) {
      std::fprintf(stderr, "bench_lzhuf: the about picture does not expand\n");
      std::abort();
    }
    std::fprintf(stderr, "about picture: %zu bytes -> %zu packed\n", i.plain.size(), i.packed.size());
    return i;
  }();
  return in;
}
#endif

const Input& Zeros() {
  static const Input in = [] {
    Input i{Bytes(700 * 1024, 0), {}};
    i.packed = zi516::pack::LzhufCompress(i.plain);
    if (Decode(i.packed) != i.plain || published::Decode(i.packed) != i.plain) std::abort();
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

void BM_DecodeGradientBmp(benchmark::State& s) { Run<Decode>(s, GradientBmp()); }
void BM_DecodeGradientBmpReference(benchmark::State& s) { Run<published::Decode>(s, GradientBmp()); }
void BM_DecodePicture(benchmark::State& s) { Run<Decode>(s, Picture()); }
void BM_DecodePictureReference(benchmark::State& s) { Run<published::Decode>(s, Picture()); }
#ifdef ZI516_ABOUT_ART_DIR
void BM_DecodeAboutPicture(benchmark::State& s) { Run<Decode>(s, AboutPicture()); }
void BM_DecodeAboutPictureReference(benchmark::State& s) { Run<published::Decode>(s, AboutPicture()); }
BENCHMARK(BM_DecodeAboutPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAboutPictureReference)->Unit(benchmark::kMillisecond);
#endif
void BM_DecodeZeros(benchmark::State& s) { Run<Decode>(s, Zeros()); }
void BM_DecodeZerosReference(benchmark::State& s) { Run<published::Decode>(s, Zeros()); }
void BM_CompressPicture(benchmark::State& s) {
  const Input& in = Picture();
  for (auto _ : s) {
    Bytes out = zi516::pack::LzhufCompress(in.plain);
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(in.plain.size()));
}

BENCHMARK(BM_DecodeGradientBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGradientBmpReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePictureReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeZerosReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
