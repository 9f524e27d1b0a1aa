/*
 * Frames a message with its byte count, and on the receiving side collects the pieces fed in until
 * the announced count of bytes has arrived or the peer breaks the rules.
 */
#include "core/shell/instance_message.h"

#include <algorithm>

#include "core/base/bytes.h"

namespace zi516 {

std::vector<uint8_t> FrameInstanceMessage(std::span<const uint8_t> data) {
  std::vector<uint8_t> out(4 + data.size());
  write_u32le(out, 0, static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), out.begin() + 4);
  return out;
}

InstanceMessageReader::State InstanceMessageReader::Feed(std::span<const uint8_t> bytes) {
  if (state_ != State::NeedMore) return state_;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // Until all four count bytes are in, nothing can be checked.
  if (buffer_.size() < 4) return state_;
  const uint32_t length = *read_u32le(buffer_, 0);
  // A peer that sends more than its count announced is not one of ours.
  if (length == 0 || length > kMaxInstanceMessageBytes || buffer_.size() > size_t{4} + length) {
    buffer_.clear();
    return state_ = State::Refused;
  }
  if (buffer_.size() < size_t{4} + length) return state_;
  // Dropping the four count bytes leaves just the message for Message().
  buffer_.erase(buffer_.begin(), buffer_.begin() + 4);
  return state_ = State::Complete;
}

}  // namespace zi516
