#pragma once
// One decode of an LZHUF stream held in memory, into a memory sink: what the tests and the
// fuzz target look at afterwards.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"

namespace zi516::testing_support {

struct LzhufExpansion {
  bool ok = false;  // what LzhufDecode returned
  bool write_failed = false;
  bool ended_early = false;  // SourceEndedEarly
  uint32_t expanded_size = 0;
  float ratio = 0;
  std::vector<uint8_t> data;  // what reached the sink
};

inline LzhufExpansion ExpandLzhuf(std::vector<uint8_t> stream, bool fail_fast = false) {
  LzhufDecoder d;
  LzhufInit(d);
  d.FailFast = fail_fast;
  d.Source = std::make_unique<MemoryStream>(std::move(stream));
  auto sink = std::make_unique<MemoryStream>();
  MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  LzhufExpansion e;
  e.ok = LzhufDecode(d);
  e.write_failed = d.WriteFailed;
  e.ended_early = d.SourceEndedEarly;
  e.expanded_size = d.ExpandedSize;
  e.ratio = d.Ratio;
  e.data = std::move(raw->Data());
  LzhufRelease(d);
  return e;
}

}  // namespace zi516::testing_support
