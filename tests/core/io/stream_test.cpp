/*
 * Tests the stream types of core/io/stream.h. MemoryStream is checked for reads at and past its
 * end, writes that fill a gap with zeros or overwrite in place, a write limit, wild seeks and
 * ExpectWrite's reservation. FileStream is checked in a scratch folder for mixed reads and writes,
 * seeks past the end, read-only mode, open failures, whole-file helpers and a named pipe fed by a
 * thread. The device cases use /proc/self/mem and /dev/full, where they exist, to show that read
 * and flush failures are reported.
 */
#include "core/io/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir_test.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;

// Byte i holds i + 1, so the byte at offset k is k + 1 (wrapping past 255) and a read's bytes tell
// where they came from.
std::vector<uint8_t> Seq(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i + 1);
  return v;
}

// One read: a stream of size bytes, a seek to seek, a request of ask bytes and the count expect
// that must come back.
struct ReadCase {
  const char* name;
  size_t size;
  uint64_t seek;
  size_t ask;
  size_t expect;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MemoryReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemoryReadTest, DeliversWhatLiesBeforeTheEnd) {
  const ReadCase& c = GetParam();
  MemoryStream s(Seq(c.size));
  ASSERT_TRUE(s.Seek(c.seek));
  // One byte more than asked, preset to 0xEE, catches a read that writes beyond the count it
  // returns.
  std::vector<uint8_t> dst(c.ask + 1, 0xEE);
  EXPECT_EQ(s.Read(dst.data(), c.ask), c.expect);
  for (size_t i = 0; i < c.expect; ++i) EXPECT_EQ(dst[i], static_cast<uint8_t>(c.seek + i + 1)) << i;
  EXPECT_EQ(dst[c.expect], 0xEE) << "wrote beyond the bytes it reported";
  // The position moves only by the bytes delivered; a read that gives nothing leaves it at the
  // seek target, even past the end.
  EXPECT_EQ(s.Position(), c.expect ? c.seek + c.expect : c.seek);
  EXPECT_EQ(s.Size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryReadTest,
    ::testing::Values(ReadCase{"whole", 10, 0, 10, 10}, ReadCase{"short_at_end", 10, 7, 6, 3},
                      ReadCase{"exactly_at_end", 10, 10, 4, 0}, ReadCase{"past_end", 10, 25, 4, 0},
                      ReadCase{"far_past_end", 10, UINT64_MAX - 1, 4, 0},
                      ReadCase{"empty_stream", 0, 0, 4, 0}, ReadCase{"zero_bytes", 10, 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryStreamWrite, SeekPastEndThenWriteFillsTheGapWithZeros) {
  MemoryStream s(std::vector<uint8_t>{1, 2});
  // Seeking past the end succeeds; positions 2 to 4 stay unwritten until the write below.
  ASSERT_TRUE(s.Seek(5));
  const uint8_t b[] = {9, 8};
  EXPECT_EQ(s.Write(b, 2), 2u);
  EXPECT_EQ(s.Data(), (std::vector<uint8_t>{1, 2, 0, 0, 0, 9, 8}));
  EXPECT_EQ(s.Position(), 7u);
}

TEST(MemoryStreamWrite, OverwritesInsideWithoutGrowing) {
  MemoryStream s(Seq(6));
  ASSERT_TRUE(s.Seek(2));
  const uint8_t b[] = {0xAA, 0xBB};
  EXPECT_EQ(s.Write(b, 2), 2u);
  EXPECT_EQ(s.Data(), (std::vector<uint8_t>{1, 2, 0xAA, 0xBB, 5, 6}));
}

TEST(MemoryStreamWrite, RefusingSinkTakesOnlyWhatFitsThenNothing) {
  MemoryStream s;
  s.SetWriteLimit(5);
  const auto src = Seq(4);
  EXPECT_EQ(s.Write(src.data(), 4), 4u);
  // With 4 bytes stored and a limit of 5 only the first byte of this write fits.
  EXPECT_EQ(s.Write(src.data(), 4), 1u);  // one byte of room left
  EXPECT_EQ(s.Write(src.data(), 4), 0u);
  EXPECT_EQ(s.Data(), (std::vector<uint8_t>{1, 2, 3, 4, 1}));
  // The seek beyond the limit succeeds; only the write at 9 is refused.
  ASSERT_TRUE(s.Seek(9));
  EXPECT_EQ(s.Write(src.data(), 1), 0u);
  EXPECT_EQ(s.Size(), 5u) << "a refused write must not grow the stream";
  ASSERT_TRUE(s.Seek(1));
  EXPECT_EQ(s.Write(src.data(), 2), 2u) << "rewriting inside the limit is still allowed";
}

TEST(MemoryStreamWrite, WildSeekThenWriteIsRefusedNotFatal) {
  MemoryStream s;
  // A seek to UINT64_MAX / 2 is accepted, and the write there must fail with 0 instead of trying
  // to grow the data that far.
  ASSERT_TRUE(s.Seek(UINT64_MAX / 2));
  const uint8_t b = 1;
  EXPECT_EQ(s.Write(&b, 1), 0u);
  EXPECT_EQ(s.Size(), 0u);
}

TEST(MemoryStreamWrite, ExpectWriteMakesRoomAndChangesNothingElse) {
  MemoryStream s(Seq(3));
  ASSERT_TRUE(s.Seek(1));
  s.ExpectWrite(100000);
  // Room for the position 1 plus 100000 bytes, that is 100001, without touching the content or the
  // position.
  EXPECT_GE(s.Data().capacity(), 100001u);
  EXPECT_EQ(s.Data(), Seq(3));
  EXPECT_EQ(s.Position(), 1u);

  // Within the write limit only; past it, or after a wild seek, nothing is set aside.
  MemoryStream limited;
  limited.SetWriteLimit(10);
  limited.ExpectWrite(1u << 30);
  // With a limit of 10 the reservation must not follow the 1 GiB request.
  EXPECT_LT(limited.Data().capacity(), 1000u);
  MemoryStream wild;
  ASSERT_TRUE(wild.Seek(UINT64_MAX / 2));
  // Position plus UINT64_MAX overflows, and no room is set aside.
  wild.ExpectWrite(UINT64_MAX);
  EXPECT_TRUE(wild.Data().empty());
}

using FileStreamTest = testing_support::ScratchDirTest;

TEST_F(FileStreamTest, CreateWriteSeekReadBack) {
  auto f = FileStream::Open(Path("a.bin"), FileStream::Mode::Create);
  ASSERT_NE(f, nullptr);
  const auto data = Seq(100);
  EXPECT_EQ(f->Write(data.data(), data.size()), 100u);
  EXPECT_EQ(f->Size(), 100u);
  EXPECT_EQ(f->Position(), 100u) << "Size() must not move the position";
  ASSERT_TRUE(f->Seek(90));
  std::vector<uint8_t> back(20, 0);
  // From 90 only 10 of the 20 bytes asked for exist; Seq puts 91 at offset 90 and 100 at the last
  // byte.
  EXPECT_EQ(f->Read(back.data(), 20), 10u);
  EXPECT_EQ(back[0], 91);
  EXPECT_EQ(back[9], 100);
  EXPECT_TRUE(f->Close());
  // After the first Close the stream is spent: Close, Read and Seek all fail.
  EXPECT_FALSE(f->Close());
  EXPECT_EQ(f->Read(back.data(), 1), 0u);
  EXPECT_FALSE(f->Seek(0));
}

// In C stdio an update stream needs a seek or flush between reading and writing, so the stream
// must continue at the position without the caller seeking.
TEST_F(FileStreamTest, ReadThenWriteWithoutSeekContinuesAtThePosition) {
  auto f = FileStream::Open(Path("b.bin"), FileStream::Mode::Create);
  ASSERT_NE(f, nullptr);
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(f->Write(abc, 3), 3u);
  ASSERT_TRUE(f->Seek(1));
  uint8_t one = 0;
  ASSERT_EQ(f->Read(&one, 1), 1u);
  EXPECT_EQ(one, 'b');
  const uint8_t z = 'Z';
  // After reading 'b' at 1 the position is 2, so this write replaces 'c' in place.
  ASSERT_EQ(f->Write(&z, 1), 1u);   // replaces 'c'
  ASSERT_EQ(f->Read(&one, 1), 0u);  // at the end
  ASSERT_EQ(f->Write(&z, 1), 1u);   // appends
  ASSERT_TRUE(f->Close());
  std::vector<uint8_t> all;
  ASSERT_TRUE(ReadWholeFile(Path("b.bin"), all));
  EXPECT_EQ(std::string(all.begin(), all.end()), "abZZ");
}

TEST_F(FileStreamTest, SeekPastEndReadsNothing) {
  ASSERT_TRUE(WriteWholeFile(Path("c.bin"), Seq(8)));
  auto f = FileStream::Open(Path("c.bin"), FileStream::Mode::Read);
  ASSERT_NE(f, nullptr);
  // Seeking beyond the 8 bytes succeeds, but reading there gives nothing.
  ASSERT_TRUE(f->Seek(50));
  uint8_t b[4];
  EXPECT_EQ(f->Read(b, 4), 0u);
  EXPECT_EQ(f->Size(), 8u);
  ASSERT_TRUE(f->Seek(6));
  EXPECT_EQ(f->Read(b, 4), 2u) << "a seek back must clear the end-of-file state";
}

TEST_F(FileStreamTest, ReadModeRefusesWrites) {
  ASSERT_TRUE(WriteWholeFile(Path("d.bin"), Seq(4)));
  auto f = FileStream::Open(Path("d.bin"), FileStream::Mode::Read);
  ASSERT_NE(f, nullptr);
  const uint8_t b = 7;
  EXPECT_EQ(f->Write(&b, 1), 0u);
}

TEST_F(FileStreamTest, OpenFailures) {
  EXPECT_EQ(FileStream::Open(Path("missing.bin"), FileStream::Mode::Read), nullptr);
  EXPECT_EQ(FileStream::Open(Path("no/such/dir/x.bin"), FileStream::Mode::Create), nullptr);
  // The scratch folder itself cannot be opened as a file in either mode.
  EXPECT_EQ(FileStream::Open(dir_.string(), FileStream::Mode::Read), nullptr);
  EXPECT_EQ(FileStream::Open(dir_.string(), FileStream::Mode::Create), nullptr);
  std::vector<uint8_t> out;
  EXPECT_FALSE(ReadWholeFile(dir_.string(), out));
  EXPECT_FALSE(ReadWholeFile(Path("missing.bin"), out));
  EXPECT_FALSE(WriteWholeFile(Path("no/such/dir/x.bin"), {1}));
}

TEST_F(FileStreamTest, WholeFileRoundTripAndReplace) {
  const auto data = Seq(5000);
  ASSERT_TRUE(WriteWholeFile(Path("e.bin"), data));
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(Path("e.bin"), back));
  EXPECT_EQ(back, data);
  // Two bytes over the old 5000 must leave exactly two: the file is cut, not overwritten at its
  // start.
  ASSERT_TRUE(WriteWholeFile(Path("e.bin"), {7, 7}));
  ASSERT_TRUE(ReadWholeFile(Path("e.bin"), back));
  EXPECT_EQ(back, (std::vector<uint8_t>{7, 7})) << "the old content must be replaced, not overwritten";
  ASSERT_TRUE(WriteWholeFile(Path("empty.bin"), {}));
  ASSERT_TRUE(ReadWholeFile(Path("empty.bin"), back));
  EXPECT_TRUE(back.empty());
}

// A pipe cannot seek and has no size: it is read until it ends (a named pipe here, fed by
// a thread in pieces, as `<(command)` would be).
TEST_F(FileStreamTest, PipeIsReadToItsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in its file system";
#else
  const std::string fifo = Path("fifo");
  // A FIFO with owner read and write only.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader has to keep reading while the writer blocks on a full pipe, so the data cannot all
  // sit in the pipe at once.
  const auto data = Seq(300000);  // more than a pipe buffer holds
  std::thread writer([&] {
    // Opening a FIFO blocks until the other end is opened too, here by ReadWholeFile below.
    std::FILE* w = std::fopen(fifo.c_str(), "wb");
    if (!w) return;
    // Pieces of 7000 bytes, each flushed, so the reader sees the data in separate chunks; the last
    // piece is shorter.
    for (size_t at = 0; at < data.size(); at += 7000) {
      std::fwrite(data.data() + at, 1, std::min<size_t>(7000, data.size() - at), w);
      std::fflush(w);
    }
    std::fclose(w);
  });
  std::vector<uint8_t> back;
  const bool ok = ReadWholeFile(fifo, back);
  // The writer is joined only after the read, since it cannot finish without a reader.
  writer.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(back, data);
#endif
}

TEST(ReadToEnd, AppendsTheRestFromThePosition) {
  MemoryStream s(Seq(10));
  ASSERT_TRUE(s.Seek(4));
  // The existing 0xAA stays: ReadToEnd appends from position 4 rather than replacing the vector.
  std::vector<uint8_t> out = {0xAA};
  ASSERT_TRUE(ReadToEnd(s, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 5, 6, 7, 8, 9, 10}));
  ASSERT_TRUE(s.Seek(50));
  // From a position past the end nothing is appended, and this still counts as success.
  ASSERT_TRUE(ReadToEnd(s, out));
  EXPECT_EQ(out.size(), 7u);
}

// A read that fails is an error, not the end of the file. Reading the process's own memory
// at address 0 fails with EIO (the file also has no end to seek to, like a pipe).
TEST(FileStreamDevice, FailedReadIsReported) {
  auto f = FileStream::Open("/proc/self/mem", FileStream::Mode::Read);
  if (!f) GTEST_SKIP() << "no /proc/self/mem here";
  uint8_t b[16];
  // The failed read gives 0 bytes like the end of a file, but Failed tells the two apart.
  EXPECT_EQ(f->Read(b, sizeof b), 0u);
  EXPECT_TRUE(f->Failed());
  std::vector<uint8_t> out;
  EXPECT_FALSE(ReadWholeFile("/proc/self/mem", out));
}

TEST(FileStreamDevice, FailureAtFlushIsReported) {
  // Writes to /dev/full fail with ENOSPC.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Buffered bytes fail only when flushed: success must not be claimed before that.
  EXPECT_FALSE(WriteWholeFile("/dev/full", Seq(16)));
}

}  // namespace
}  // namespace zi516
