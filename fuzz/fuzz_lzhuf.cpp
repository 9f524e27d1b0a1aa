// Expands arbitrary bytes as an LZHUF stream. Any input must decode without a memory
// error; the output must hold exactly the declared size (a final match is cut there) and be
// what a plain bit-by-bit decoder gives (tests/support/lzhuf_reference.h); with FailFast it
// is the same or, when the input ends too early, the start of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/lzhuf_expand.h"
#include "support/lzhuf_reference.h"

namespace {

// Bounds each run's output, and so its time (three decodes): up to 8 KiB from any input, so
// the window wraps, and up to 8 output bytes per input byte beyond that, at most 40 KiB. A
// tree rebuild (32454 symbols after the start) thus needs a long input, such as the corpus
// entry golden_random_bytes_first_rebuild, while the short inputs that make up most runs
// stay cheap: thousands of runs a second.
constexpr uint32_t kMaxDeclared = 40u << 10;
constexpr uint32_t kFreeDeclared = 8u << 10;
constexpr uint32_t kDeclaredPerInputByte = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 14) {
    const uint32_t declared = data[10] | data[11] << 8 | data[12] << 16 | uint32_t{data[13]} << 24;
    if (declared > kMaxDeclared || (declared > kFreeDeclared && declared / kDeclaredPerInputByte > size))
      return 0;
  }
  using zi516::testing_support::ExpandLzhuf;
  const std::vector<uint8_t> stream(data, data + size);
  // The strict decode first: when the input holds every code bit it needs, the lenient one
  // would take the very same path, and only the strict output needs the reference.
  const auto strict = ExpandLzhuf(stream, true);
  if (size < 14) {
    if (strict.ok || !strict.data.empty()) std::abort();
    if (ExpandLzhuf(stream).ok) std::abort();
    return 0;
  }
  if (strict.ok == strict.ended_early) std::abort();
  std::vector<uint8_t> lenientData;
  const std::vector<uint8_t>* out = &strict.data;
  if (!strict.ok) {
    auto lenient = ExpandLzhuf(stream);
    if (!lenient.ok || lenient.ended_early || lenient.expanded_size != strict.expanded_size) std::abort();
    lenientData = std::move(lenient.data);
    // The strict decode stopped early: what it gave is the start of the lenient output.
    if (strict.data.size() >= lenientData.size() ||
        !std::equal(strict.data.begin(), strict.data.end(), lenientData.begin()))
      std::abort();
    out = &lenientData;
  }
  if (out->size() != strict.expanded_size) std::abort();
  std::vector<uint8_t> plain;
  zi516::testing_support::LzhufReference reference;
  if (!reference.Expand(stream, plain) || plain != *out) std::abort();
  return 0;
}
