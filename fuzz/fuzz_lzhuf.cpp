// Expands arbitrary bytes as an LZHUF stream. Any input must decode without a memory
// error; the output must hold exactly the declared size (a final match is cut there), be
// what a plain bit-by-bit decoder gives (tests/support/lzhuf_reference.h), and with
// FailFast be the same or, when the input ends too early, the start of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"
#include "support/lzhuf_reference.h"

namespace {

constexpr uint32_t kMaxDeclared = 256u << 10;  // keeps each run fast; still enough for tree rebuilds

bool Expand(const uint8_t* data, size_t size, bool fail_fast, std::vector<uint8_t>& out, uint32_t& declared,
            bool& ended_early) {
  zi516::LzhufDecoder d;
  zi516::LzhufInit(d);
  d.FailFast = fail_fast;
  d.Source = std::make_unique<zi516::MemoryStream>(std::vector<uint8_t>(data, data + size));
  auto sink = std::make_unique<zi516::MemoryStream>();
  zi516::MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  const bool ok = zi516::LzhufDecode(d);
  declared = d.ExpandedSize;
  ended_early = d.SourceEndedEarly;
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
  bool ended_early = false;
  const bool ok = Expand(data, size, false, out, declared, ended_early);
  if (size < 14) {
    if (ok || !out.empty()) std::abort();
    return 0;
  }
  if (!ok || ended_early || out.size() != declared) std::abort();
  std::vector<uint8_t> plain;
  zi516::testing_support::LzhufReference reference;
  if (!reference.Expand(std::vector<uint8_t>(data, data + size), plain) || plain != out) std::abort();

  std::vector<uint8_t> strict;
  uint32_t declared_strict = 0;
  const bool ok_strict = Expand(data, size, true, strict, declared_strict, ended_early);
  if (ok_strict == ended_early || declared_strict != declared) std::abort();
  if (ok_strict ? strict != out
                : strict.size() >= out.size() || !std::equal(strict.begin(), strict.end(), out.begin())) {
    std::abort();
  }
  return 0;
}
