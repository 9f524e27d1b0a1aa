#include "core/firmware/lzhuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/io/stream.h"

namespace zi516 {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A stream: 10-byte leading block, u32 LE size, code bytes.
Bytes MakeStream(uint32_t size, const Bytes& code, uint8_t leading_fill = 0) {
  Bytes s(10, leading_fill);
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<uint8_t>(size >> (8 * k)));
  s.insert(s.end(), code.begin(), code.end());
  return s;
}

struct Result {
  bool ok = false;
  Bytes out;
  LzhufDecoder ctx;
};

// Decodes `stream` into a fresh memory sink (optionally limited).
void Decode(const Bytes& stream, Result& r, size_t sink_limit = SIZE_MAX, LzhufProgress* progress = nullptr) {
  LzhufInit(r.ctx);
  r.ctx.Source = std::make_unique<MemoryStream>(stream);
  auto sink = std::make_unique<MemoryStream>();
  sink->SetWriteLimit(sink_limit);
  MemoryStream* raw = sink.get();
  r.ctx.Sink = std::move(sink);
  r.ctx.ProgressBar = progress;
  r.ctx.Source->Seek(0);
  r.ok = LzhufDecode(r.ctx);
  r.out = raw->Data();
}

// Streams worked out by hand from the starting tree (all 314 weights equal: symbols 0-115
// get 9-bit codes, e.g. 'A' = 111001101; 116-313 get 8-bit codes, e.g. length-3 = 10001100,
// length-60 = 11000101), the tree after one update ('A' becomes 11000101) and the fixed
// position code (upper six bits 0 = 000, 1 = 0010, 63 = 11111111, then six low bits).
struct HandCase {
  const char* name;
  uint8_t leading_fill;
  uint32_t size;
  const char* code_hex;
  Bytes expected;
};

Bytes Lit70Then5() {
  // 70 literals (i * 7 + 3) & 0xff, then a 5-byte match at position 66 (distance 67).
  Bytes b;
  for (int i = 0; i < 70; ++i) b.push_back(static_cast<uint8_t>((i * 7 + 3) & 0xff));
  for (int i = 3; i < 8; ++i) b.push_back(b[i]);
  return b;
}

TEST(LzhufDecode, HandCheckedStreams) {
  const HandCase cases[] = {
      {"one literal", 0x00, 1, "e680", FromText("A")},
      {"leading block of any value", 0xa5, 1, "e680", FromText("A")},
      {"literal after an update", 0xff, 2, "e6e280", FromText("AA")},
      {"match overlapping its own output", 0x00, 4, "e6c60000", FromText("AAAA")},
      {"match of the nearest initial space", 0x00, 3, "8c0000", FromText("   ")},
      {"longest match", 0x00, 60, "c50000", Bytes(60, ' ')},
      {"farthest initial space (position 4035)", 0x00, 3, "8cff0c", FromText("   ")},
      {"past the spaces: untouched ring reads as zeros", 0x00, 3, "8cfffc", Bytes(3, 0)},
      {"match wrapping from the ring's end to its start", 0x00, 3, "8cff10", Bytes{0, ' ', ' '}},
      {"match into earlier literals (4-bit position group)", 0x00, 75,
       "c7e5b3ba4d5ecb73c0e3f3babdcf1fabe3f8ff83068a0d9114981b9f22a629ad30b437bb3ec245e4b33a0d"
       "3ebb6bbce1f2ba3d8eff9bdbf4fd8104880b8f1296199d20a427ab2eb235b9081040",
       Lit70Then5()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = MakeStream(c.size, Hex(c.code_hex), c.leading_fill);
    Result r;
    Decode(stream, r);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.ctx.WriteFailed);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.ctx.ExpandedSize, c.size);
    EXPECT_FLOAT_EQ(r.ctx.Ratio, static_cast<float>(stream.size()) / c.size);
  }
}

TEST(LzhufDecode, BytesAfterTheCodeAreNotUsed) {
  Bytes code = Hex("e680");
  code.insert(code.end(), {0xff, 0xff, 0x12, 0x34});
  Result r;
  Decode(MakeStream(1, code), r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, FromText("A"));
}

TEST(LzhufDecode, EmptyStreamWritesNothing) {
  struct Recorder : LzhufProgress {
    int calls = 0;
    void SetMaximum(uint32_t) override { ++calls; }
    void SetPosition(uint32_t) override { ++calls; }
  } progress;
  LzhufDecoder d;
  LzhufInit(d);
  d.Source = std::make_unique<MemoryStream>(MakeStream(0, Hex("ffffff"), 0x77));
  auto sink = std::make_unique<MemoryStream>(FromText("keep"));
  MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  d.ProgressBar = &progress;
  d.Ratio = 5.0f;
  d.ExpandedSize = 9;
  EXPECT_TRUE(LzhufDecode(d));
  EXPECT_EQ(raw->Data(), FromText("keep"));
  EXPECT_EQ(raw->Position(), 0u);
  EXPECT_FLOAT_EQ(d.Ratio, 1.0f);
  EXPECT_EQ(d.ExpandedSize, 0u);
  EXPECT_EQ(progress.calls, 0);
}

TEST(LzhufDecode, SourceShorterThanHeaderFails) {
  const Bytes full = MakeStream(1, {}, 0x41);
  for (size_t len = 0; len < 14; ++len) {
    SCOPED_TRACE(len);
    Result r;
    Decode(Bytes(full.begin(), full.begin() + len), r);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.ctx.WriteFailed);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.ctx.ExpandedSize, 0u);
    EXPECT_FLOAT_EQ(r.ctx.Ratio, 1.0f);
  }
  // The header alone with a nonzero size is not short: the code reads as zero bits.
  Result r;
  Decode(full, r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out.size(), 1u);
}

TEST(LzhufDecode, InputEndingEarlyReadsAsZeroBits) {
  for (uint32_t size : {2u, 100u, 5000u, 70000u}) {
    SCOPED_TRACE(size);
    Result early;
    Decode(MakeStream(size, Hex("e680")), early);
    // The same code followed by explicit zero bytes, more than the rest could need.
    Bytes padded = Hex("e680");
    padded.resize(padded.size() + size * 2 + 16, 0);
    Result full;
    Decode(MakeStream(size, padded), full);
    EXPECT_TRUE(early.ok);
    ASSERT_GE(early.out.size(), size);
    EXPECT_EQ(early.out[0], 'A');
    EXPECT_EQ(early.out, full.out);
    EXPECT_EQ(early.ctx.ExpandedSize, size);
  }
}

TEST(LzhufDecode, ReadsSourceFromItsCurrentPosition) {
  Bytes stream = FromText("junk!");
  const Bytes s = MakeStream(2, Hex("e6e280"));
  stream.insert(stream.end(), s.begin(), s.end());
  LzhufDecoder d;
  LzhufInit(d);
  d.Source = std::make_unique<MemoryStream>(stream);
  d.Source->Seek(5);
  auto sink = std::make_unique<MemoryStream>();
  MemoryStream* raw = sink.get();
  d.Sink = std::move(sink);
  ASSERT_TRUE(LzhufDecode(d));
  EXPECT_EQ(raw->Data(), FromText("AA"));
  // The ratio counts the whole source, including what lies before the position.
  EXPECT_FLOAT_EQ(d.Ratio, static_cast<float>(stream.size()) / 2.0f);
}

TEST(LzhufDecode, RefusingSinkFailsAfterTheWholeStream) {
  struct Last : LzhufProgress {
    uint32_t position = 0;
    void SetMaximum(uint32_t) override {}
    void SetPosition(uint32_t p) override { position = p; }
  };
  const uint32_t size = 200000;  // several output chunks
  for (size_t limit : {size_t{0}, size_t{1}, size_t{50}, size_t{70000}, size_t{size - 1}}) {
    SCOPED_TRACE(limit);
    Last progress;
    Result r;
    Decode(MakeStream(size, Hex("e6e280")), r, limit, &progress);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.ctx.WriteFailed);
    EXPECT_EQ(r.out.size(), limit);
    EXPECT_EQ(r.ctx.ExpandedSize, size);
    EXPECT_EQ(progress.position, size);
    if (limit >= 2) {
      EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + 2), FromText("AA"));
    }
  }
  // The same stream into an unlimited sink succeeds.
  Result r;
  Decode(MakeStream(size, Hex("e6e280")), r);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.ctx.WriteFailed);
}

TEST(LzhufDecode, FailFastStopsWhereTheCodeEnds) {
  // A header declaring 4 GiB and a few code bytes: nothing past them is decoded, and the
  // memory sink is not made to set aside room for the declared size.
  for (const char* code : {"", "e6", "e6e280"}) {
    SCOPED_TRACE(code);
    LzhufDecoder d;
    LzhufInit(d);
    d.FailFast = true;
    d.Source = std::make_unique<MemoryStream>(MakeStream(0xffffffffu, Hex(code)));
    auto sink = std::make_unique<MemoryStream>();
    MemoryStream* raw = sink.get();
    d.Sink = std::move(sink);
    EXPECT_FALSE(LzhufDecode(d));
    EXPECT_TRUE(d.SourceEndedEarly);
    EXPECT_FALSE(d.WriteFailed);
    EXPECT_EQ(d.ExpandedSize, 0xffffffffu);
    EXPECT_LE(raw->Data().size(), 2u);
    EXPECT_LT(raw->Data().capacity(), 1000u);
  }
}

TEST(LzhufDecode, FailFastStopsAtTheFirstRefusedWrite) {
  struct Last : LzhufProgress {
    uint32_t position = 0;
    void SetMaximum(uint32_t) override {}
    void SetPosition(uint32_t p) override { position = p; }
  } progress;
  const uint32_t size = 1000000;
  LzhufDecoder d;
  LzhufInit(d);
  d.FailFast = true;
  d.ProgressBar = &progress;
  // Explicit zero bytes, enough for the first output chunk whatever they decode to.
  Bytes code = Hex("e6e280");
  code.resize(400000, 0);
  d.Source = std::make_unique<MemoryStream>(MakeStream(size, code));
  auto sink = std::make_unique<MemoryStream>();
  sink->SetWriteLimit(10);
  d.Sink = std::move(sink);
  EXPECT_FALSE(LzhufDecode(d));
  EXPECT_TRUE(d.WriteFailed);
  EXPECT_FALSE(d.SourceEndedEarly);
  EXPECT_LT(progress.position, size / 2) << "decoding went on after the sink refused";
}

TEST(LzhufDecode, ProgressFollowsEvery1024Bytes) {
  struct Recorder : LzhufProgress {
    std::vector<uint32_t> maxima;
    std::vector<uint32_t> positions;
    void SetMaximum(uint32_t m) override { maxima.push_back(m); }
    void SetPosition(uint32_t p) override { positions.push_back(p); }
  };
  for (uint32_t size : {1u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(size);
    Recorder rec;
    Result r;
    Decode(MakeStream(size, Hex("e6e280")), r, SIZE_MAX, &rec);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rec.maxima, std::vector<uint32_t>{size});
    // One report as the count first passes 0, 1024, 2048, ... and one at the end. A final
    // match may carry the count up to 59 bytes past the size (the zero-bit tail here is not
    // a well-formed end), but the output stops at the size.
    EXPECT_EQ(r.out.size(), size);
    const size_t fewest = (size - 1) / 1024 + 1, most = (size + 58) / 1024 + 1;
    ASSERT_GE(rec.positions.size(), fewest + 1);
    ASSERT_LE(rec.positions.size(), most + 1);
    for (size_t i = 0; i + 1 < rec.positions.size(); ++i) {
      // Positions never exceed the size shown as the maximum.
      EXPECT_TRUE(rec.positions[i] > i * 1024 || rec.positions[i] == size) << rec.positions[i];
      EXPECT_LE(rec.positions[i], std::min<size_t>(i * 1024 + 60, size));  // one step past
    }
    EXPECT_EQ(rec.positions.back(), size);
  }
}

TEST(LzhufDecode, MissingStreamsFail) {
  LzhufDecoder d;
  LzhufInit(d);
  EXPECT_FALSE(LzhufDecode(d));
  d.Source = std::make_unique<MemoryStream>(MakeStream(1, Hex("e680")));
  EXPECT_FALSE(LzhufDecode(d));
  LzhufRelease(d);
  d.Sink = std::make_unique<MemoryStream>();
  EXPECT_FALSE(LzhufDecode(d));
}

TEST(LzhufDecode, InitResetsAndReleaseDestroysStreams) {
  struct Tracked : Stream {
    explicit Tracked(bool& gone) : gone_(gone) {}
    ~Tracked() override { gone_ = true; }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t) override { return 0; }
    uint64_t Position() const override { return 0; }
    uint64_t Size() const override { return 0; }
    bool Seek(uint64_t) override { return true; }
    bool& gone_;
  };
  bool source_gone = false;
  bool sink_gone = false;
  struct Nop : LzhufProgress {
    void SetMaximum(uint32_t) override {}
    void SetPosition(uint32_t) override {}
  } nop;
  LzhufDecoder d;
  d.Ratio = 3.0f;
  d.ExpandedSize = 7;
  d.WriteFailed = true;
  d.FailFast = true;
  d.SourceEndedEarly = true;
  d.ProgressBar = &nop;
  LzhufInit(d);
  EXPECT_EQ(d.Source, nullptr);
  EXPECT_EQ(d.Sink, nullptr);
  EXPECT_FLOAT_EQ(d.Ratio, 1.0f);
  EXPECT_EQ(d.ExpandedSize, 0u);
  EXPECT_FALSE(d.WriteFailed);
  EXPECT_FALSE(d.FailFast);
  EXPECT_FALSE(d.SourceEndedEarly);
  EXPECT_EQ(d.ProgressBar, nullptr);

  d.Source = std::make_unique<Tracked>(source_gone);
  d.Sink = std::make_unique<Tracked>(sink_gone);
  LzhufRelease(d);
  EXPECT_TRUE(source_gone);
  EXPECT_TRUE(sink_gone);
  EXPECT_EQ(d.Source, nullptr);
  EXPECT_EQ(d.Sink, nullptr);
  LzhufRelease(d);  // nothing left: harmless
}

TEST(LzhufDecode, ContextsDecodeIndependentlyAtTheSameTime) {
  const Bytes a = MakeStream(300000, Hex("e6e280"));
  const Bytes b = MakeStream(300000, Hex("8cfffc"));
  Result ra_alone, rb_alone;
  Decode(a, ra_alone);
  Decode(b, rb_alone);
  Result ra, rb;
  std::thread ta([&] { Decode(a, ra); });
  std::thread tb([&] { Decode(b, rb); });
  ta.join();
  tb.join();
  EXPECT_TRUE(ra.ok);
  EXPECT_TRUE(rb.ok);
  EXPECT_EQ(ra.out, ra_alone.out);
  EXPECT_EQ(rb.out, rb_alone.out);
  EXPECT_NE(ra.out, rb.out);
}

}  // namespace
}  // namespace zi516
