// Expands arbitrary bytes as an LZHUF stream. Any input must decode without a memory
// error; the output must hold exactly the declared size (a final match is cut there) and
// decoding the same input twice must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"

namespace {

constexpr uint32_t kMaxDeclared = 256u << 10;  // keeps each run fast; still enough for tree rebuilds

bool Expand(const uint8_t* data, size_t size, std::vector<uint8_t>& out, uint32_t& declared) {
  zi516::LzhufDecoder d;
  zi516::LzhufInit(d);
  d.Source = std::make_unique<zi516::MemoryStream>(std::vector<uint8_t>(data, data + size));
  auto sink = std::make_unique<zi516::MemoryStream>();
  zi516::MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  const bool ok = zi516::LzhufDecode(d);
  declared = d.ExpandedSize;
  out = std::move(raw->Data());
  zi516::LzhufRelease(d);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 14) {
    const uint32_t declared = data[10] | data[11] << 8 | data[12] << 16 | uint32_t{data[13]} << 24;
    if (declared > kMaxDeclared) return 0;
  }
  std::vector<uint8_t> out;
  uint32_t declared = 0;
  const bool ok = Expand(data, size, out, declared);
  if (size < 14) {
    if (ok || !out.empty()) std::abort();
    return 0;
  }
  if (!ok || out.size() != declared) std::abort();
  std::vector<uint8_t> again;
  uint32_t declared_again = 0;
  Expand(data, size, again, declared_again);
  if (again != out) std::abort();
  return 0;
}
