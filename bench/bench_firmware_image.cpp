// Preparing the firmware image for one instrument (expand both package entries, load the
// HEX texts, personalise the information block, sum the checksum) on a release that fills
// the flash (0x78000 bytes sent), against the time the link needs to carry that image:
// one 64-byte report a millisecond on a full-speed HID link, about 7.7 s. The goal is
// under 1% of it; `of_link_pct` gives the share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_image.h"
#include "lzhuf_encoder.h"
#include "package_writer.h"

namespace {

using namespace zi516;

struct Release {
  std::vector<uint8_t> flashEntry;
  std::vector<uint8_t> infoEntry;
};

// Thumb-like code from 0x08000000 to the end of the flash, leaving the length, checksum and
// information-block places free as a release does; compressed as the release tool packs it.
const Release& FullRelease() {
  static const Release release = [] {
    std::mt19937 rng(516);
    auto code = [&](size_t n) {
      static const uint16_t kOps[] = {0x4600, 0x6800, 0x6000, 0x2000, 0x3000, 0x1C00, 0xB500, 0xBD00,
                                      0x4770, 0xD000, 0xE000, 0x4280, 0x7800, 0x7000, 0x8800, 0xF000};
      std::vector<uint8_t> b(n);
      for (size_t i = 0; i + 1 < n; i += 2) {
        const uint16_t op = kOps[rng() % 16] | static_cast<uint16_t>(rng() % 256);
        b[i] = static_cast<uint8_t>(op);
        b[i + 1] = static_cast<uint8_t>(op >> 8);
      }
      return b;
    };
    const std::vector<pack::HexSegment> flash = {
        {kFlashBase, code(kFirmwareStart)},
        {kFlashBase + kFirmwareStart, code(kFirmwareLengthOffset - kFirmwareStart)},
        {kFlashBase + kFirmwareChecksumOffset + 4, code(kInfoBlockOffset - kFirmwareChecksumOffset - 4)},
        {kFlashBase + kInfoBlockOffset + kInfoBlockSize,
         code(kFlashSize - kInfoBlockOffset - kInfoBlockSize)},
    };
    const std::string flashHex = pack::WriteIntelHex(flash);
    const std::string infoHex = pack::WriteIntelHex({{0x10, code(0x40)}});
    return Release{pack::LzhufCompress({reinterpret_cast<const uint8_t*>(flashHex.data()), flashHex.size()}),
                   pack::LzhufCompress({reinterpret_cast<const uint8_t*>(infoHex.data()), infoHex.size()})};
  }();
  return release;
}

void BM_PrepareFirmwareImage(benchmark::State& state) {
  const Release& release = FullRelease();
  const DeviceKeyWords key = {0x3A5C, 0x91E7, 0x0B42, 0xC6D8, 0x5F13, 0xE2A9};
  uint32_t end = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const FirmwareBuild build =
        BuildFirmwareImageFromPackage(release.flashEntry, release.infoEntry, DefaultInfoBlock(), key);
    benchmark::DoNotOptimize(build.image.checksum);
    end = build.image.end;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (end != kFlashSize) state.SkipWithError("the release does not fill the flash");
  // What the link carries: every block as one 2060-byte message, 10 header bytes and then
  // 64 bytes a report, one report a millisecond.
  const double reportsPerBlock = 1 + (kFirmwareBlockPayload - 55 + 63) / 64;
  const double linkSeconds = (end - kFirmwareStart) / double(kFirmwareBlockData) * reportsPerBlock * 1e-3;
  state.counters["link_s"] = linkSeconds;
  state.counters["of_link_pct"] = 100.0 * seconds / double(state.iterations()) / linkSeconds;
  state.SetBytesProcessed(int64_t(state.iterations()) * (end - kFirmwareStart));
}
BENCHMARK(BM_PrepareFirmwareImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
