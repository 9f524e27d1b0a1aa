// The HEX loader on a full 512 KiB flash image: 32768 data records of 16 bytes with
// extended linear address records, as a release text would hold it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/firmware/hex_loader.h"
#include "core/io/stream.h"

namespace {

// 0x80000 bytes, the 512 KiB flash image.
constexpr uint32_t kImageSize = 0x80000;

// Writes one Intel HEX record; the last byte is the two's complement of the sum of the others, so
// all bytes of a record sum to zero mod 256, as in the end record :00000001FF.
void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t sum = 0;
  auto put = [&](uint8_t b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
    sum = static_cast<uint8_t>(sum + b);
  };
  out += ':';
  put(static_cast<uint8_t>(n));
  put(static_cast<uint8_t>(address >> 8));
  put(static_cast<uint8_t>(address));
  put(type);
  for (size_t i = 0; i < n; ++i) put(data[i]);
  put(static_cast<uint8_t>(-sum));
  out += "\r\n";
}

std::vector<uint8_t> FullImageText() {
  std::string text;
  uint32_t x = 12345;
  uint8_t line[16];
  for (uint32_t offset = 0; offset < kImageSize; offset += 16) {
    const uint32_t address = zi516::kFlashBase + offset;
    // At every 64 KiB boundary, the first included, a type 04 record carries the top 16 address
    // bits, since data records hold only the low 16; eight of them for this image.
    if ((address & 0xFFFF) == 0) {
      const uint8_t ela[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
      AppendRecord(text, 0x04, 0, ela, 2);
    }
    for (auto& b : line) {
      // A fixed-seed linear congruential generator, so the text is identical on every run.
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    AppendRecord(text, 0x00, static_cast<uint16_t>(address), line, 16);
  }
  text += ":00000001FF\r\n";
  return {text.begin(), text.end()};
}

void BM_LoadHexFlashImage512K(benchmark::State& state) {
  zi516::MemoryStream stream(FullImageText());
  std::vector<uint8_t> image(kImageSize);
  for (auto _ : state) {
    const uint32_t end = zi516::LoadHexFlashImage(image.data(), kImageSize, stream);
    if (end != kImageSize) state.SkipWithError("image did not load whole");
    benchmark::DoNotOptimize(image.data());
  }
  // Throughput counts the HEX text read, not the image bytes produced.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.Size()));
  state.counters["text_bytes"] = static_cast<double>(stream.Size());
}
BENCHMARK(BM_LoadHexFlashImage512K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
