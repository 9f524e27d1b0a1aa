#pragma once
// The message one instance hands to another over the single-instance channel: a 32-bit
// little-endian byte count, then that many bytes (the argument and its zero). The
// receiving end takes whatever a local peer writes, in pieces of any size.
#include <cstdint>
#include <span>
#include <vector>

namespace zi516 {

// A message larger than this is refused and its connection dropped.
inline constexpr uint32_t kMaxInstanceMessageBytes = 1u << 20;

// The bytes a sender writes for `data`.
std::vector<uint8_t> FrameInstanceMessage(std::span<const uint8_t> data);

// The receiving end of one connection.
class InstanceMessageReader {
 public:
  enum class State {
    NeedMore,  // no whole message yet
    Complete,  // Message() holds it; the connection's one message
    Refused,   // a count of 0 or above the limit, or bytes beyond the message: drop the peer
  };

  // Takes the next bytes the peer wrote. Once Complete or Refused, the state stays.
  State Feed(std::span<const uint8_t> bytes);
  State Current() const { return state_; }
  // The message's bytes after the count; valid once Complete.
  const std::vector<uint8_t>& Message() const { return buffer_; }

 private:
  State state_ = State::NeedMore;
  std::vector<uint8_t> buffer_;  // the count's bytes, then the message's (the count removed once complete)
};

}  // namespace zi516
