// What a local peer writes to a running instance's channel, in pieces of any size: the
// receiver must take exactly the announced message or refuse, never read past what came.
// Input: byte 0 is the size of every piece but the last (0 counts as 1); the rest is what
// the peer writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/shell/instance_message.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  if (size < 1) return 0;
  const size_t piece = std::max<size_t>(1, data[0]);
  const std::span<const uint8_t> written(data + 1, size - 1);
  InstanceMessageReader reader;
  size_t fed = 0;
  while (fed < written.size() && reader.Current() == InstanceMessageReader::State::NeedMore) {
    const size_t n = std::min(piece, written.size() - fed);
    reader.Feed(written.subspan(fed, n));
    fed += n;
  }
  if (written.size() < 4) {
    Check(reader.Current() == InstanceMessageReader::State::NeedMore);
    return 0;
  }
  const uint32_t length = written[0] | written[1] << 8 | written[2] << 16 | uint32_t{written[3]} << 24;
  const bool allowed = length > 0 && length <= kMaxInstanceMessageBytes;
  switch (reader.Current()) {
    case InstanceMessageReader::State::Complete:
      // The message is exactly the announced bytes, and it was complete with the last piece taken.
      Check(allowed && reader.Message().size() == length && fed >= 4 + size_t{length});
      Check(std::equal(reader.Message().begin(), reader.Message().end(), written.begin() + 4));
      break;
    case InstanceMessageReader::State::Refused:
      Check(!allowed || fed > 4 + size_t{length});
      break;
    case InstanceMessageReader::State::NeedMore:
      Check(allowed && written.size() < 4 + size_t{length});
      break;
  }
  // The sender's framing is what the receiver takes.
  if (allowed && written.size() >= 4 + size_t{length}) {
    InstanceMessageReader whole;
    const auto framed = FrameInstanceMessage(written.subspan(4, length));
    Check(whole.Feed(framed) == InstanceMessageReader::State::Complete);
  }
  return 0;
}
