// Reading a hostile 1 MB RCF file: ItemCount 399 and nothing else but empty records of an
// unknown tag, so every one of the 2,400 lookups misses and the walk of each would visit
// all 175,000 records. Read from memory and from a file. Goal: under 50 ms.
// Refusing a 2 GB file (sparse, so it costs no disk): one of another kind, and one that
// starts like a test file but holds far more than one can. Goal: under 50 ms as well.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "core/testfiles/tagged_records.h"

namespace {

std::vector<uint8_t> HostileFile() {
  zi516::MemoryStream s;
  uint8_t version[4];
  zi516::write_u32le(version, 0, zi516::kRcfVersion);
  s.Write(zi516::kRcfSignature.data(), zi516::kRcfSignature.size());
  s.Write(version, sizeof version);
  zi516::WriteTaggedValue(s, zi516::rcf_tags::kItemCount, 399);
  const uint8_t empty[] = {0};
  while (s.Size() + 6 <= 1024 * 1024) zi516::WriteTaggedString(s, 9, empty);
  return s.Data();
}

void Check(zi516::RcfResult result, const zi516::TestFileImage& image) {
  if (result != zi516::RcfResult::Ok || image.ItemCount() != 399) {
    std::fprintf(stderr, "bench_rcf: the hostile file did not read\n");
    std::abort();
  }
}

void BM_ReadHostileFromMemory(benchmark::State& state) {
  const std::vector<uint8_t> file = HostileFile();
  for (auto _ : state) {
    zi516::MemoryStream in(file);
    zi516::TestFileImage image;
    Check(zi516::ReadRcf(in, image), image);
    benchmark::DoNotOptimize(image.bytes().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_LoadHostileFile(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zi516_bench_rcf_" + std::to_string(::getpid()) + ".rcf"))
          .string();
  const std::vector<uint8_t> file = HostileFile();
  if (!zi516::WriteWholeFile(path, file)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  for (auto _ : state) {
    zi516::TestFileImage image;
    Check(zi516::LoadRcfFile(path, image), image);
    benchmark::DoNotOptimize(image.bytes().data());
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_RefuseLargeFile(benchmark::State& state) {
  const bool startsLikeATestFile = state.range(0) != 0;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zi516_bench_rcf_large_" + std::to_string(::getpid()) + ".bin"))
                               .string();
  std::vector<uint8_t> head = {'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4};
  if (startsLikeATestFile) {
    head.assign(zi516::kRcfSignature.begin(), zi516::kRcfSignature.end());
    head.resize(head.size() + 4);
    zi516::write_u32le(head, zi516::kRcfSignature.size(), zi516::kRcfVersion);
  }
  std::error_code ec;
  if (!zi516::WriteWholeFile(path, head) || (std::filesystem::resize_file(path, uint64_t{2} << 30, ec), ec)) {
    state.SkipWithError("cannot make the file");
    return;
  }
  for (auto _ : state) {
    zi516::TestFileImage image;
    if (zi516::LoadRcfFile(path, image) != zi516::RcfResult::UnknownFormat) {
      std::fprintf(stderr, "bench_rcf: the large file was not refused as of unknown format\n");
      std::abort();
    }
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_ReadHostileFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHostileFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseLargeFile)->Arg(0)->Arg(1)->ArgName("starts_like_a_test_file")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
