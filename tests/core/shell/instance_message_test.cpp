/*
 * Tests InstanceMessageReader, which receives a message framed as a four-byte little-endian length
 * followed by that many bytes. Each byte sequence is fed in pieces of 1, 3, 4 and 1000 bytes, and
 * the reader's state must come out the same whatever the split: NeedMore until the bytes are all
 * there, Complete with the message, or Refused for a zero length, a length over
 * kMaxInstanceMessageBytes or bytes beyond the message.
 */
#include "core/shell/instance_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zi516 {
namespace {

using State = InstanceMessageReader::State;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The frame's little-endian length field, lowest byte first.
std::vector<uint8_t> Count(uint32_t n) {
  return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Whatever pieces the peer's bytes arrive in, the outcome is the same.
TEST(InstanceMessage, TheSameOutcomeInPiecesOfAnySize) {
  // Nine characters, the last of them the terminating zero.
  const std::string argument("C:\\a.RCF", 9);  // with its zero
  struct Case {
    const char* what;
    std::vector<uint8_t> written;
    State expected;
  };
  const Case cases[] = {
      {"a framed argument", FrameInstanceMessage(Bytes(argument)), State::Complete},
      {"the count alone", Count(9), State::NeedMore},
      {"fewer bytes than the count", Join(Count(9), Bytes("C:\\")), State::NeedMore},
      {"a count of zero", Count(0), State::Refused},
      {"a count above the limit", Join(Count(kMaxInstanceMessageBytes + 1), Bytes("x")), State::Refused},
      {"the limit itself, not yet all there", Count(kMaxInstanceMessageBytes), State::NeedMore},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4}, size_t{1000}}) {
      InstanceMessageReader reader;
      for (size_t at = 0; at < c.written.size(); at += piece)
        reader.Feed(std::span(c.written).subspan(at, std::min(piece, c.written.size() - at)));
      EXPECT_EQ(reader.Current(), c.expected) << c.what << ", pieces of " << piece;
      if (c.expected == State::Complete) {
        EXPECT_EQ(reader.Message(), Bytes(argument)) << c.what;
      }
    }
  }
}

TEST(InstanceMessage, BytesBeyondTheAnnouncedMessageAreRefused) {
  InstanceMessageReader reader;
  EXPECT_EQ(reader.Feed(Join(FrameInstanceMessage(Bytes("ab")), Bytes("c"))), State::Refused);
  // Once decided, later bytes change nothing.
  InstanceMessageReader done;
  ASSERT_EQ(done.Feed(FrameInstanceMessage(Bytes("ab"))), State::Complete);
  // Once Complete, further bytes are ignored rather than refused, and the message stays as it was.
  EXPECT_EQ(done.Feed(Bytes("more")), State::Complete);
  EXPECT_EQ(done.Message(), Bytes("ab"));
}

}  // namespace
}  // namespace zi516
