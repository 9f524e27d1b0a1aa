#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "core/testfiles/tagged_records.h"
#include "support/scratch_dir_test.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;

TestFileImage RandomImage(std::mt19937& rng, uint16_t count) {
  TestFileImage image;
  auto byte = [&] { return static_cast<uint8_t>(rng()); };
  auto text = [&](size_t max) {
    std::string t(rng() % (max + 1), 'x');
    for (auto& c : t) c = static_cast<char>(1 + rng() % 255);  // any byte but zero
    return t;
  };
  EXPECT_TRUE(image.SetText10(text(50)));
  image.SetByte12(byte());
  image.SetLong13(static_cast<uint32_t>(rng()));
  image.SetWord14(static_cast<uint16_t>(rng()));
  image.SetItemCount(count);
  for (size_t i = 0; i < count; ++i) {
    image.SetByte0(i, byte());
    image.SetByte1(i, byte());
    image.SetByte2(i, byte());
    image.SetLong3(i, static_cast<uint32_t>(rng()));
    image.SetLong4(i, static_cast<uint32_t>(rng()));
    EXPECT_TRUE(image.SetText5(i, text(10)));
  }
  return image;
}

size_t WrittenSize(const TestFileImage& image) {
  size_t size = 21 + 6 + image.Text10().size() + 4 * 10;
  for (size_t i = 0; i < image.ItemCount(); ++i) size += 5 * 10 + 6 + image.Text5(i).size();
  return size;
}

TEST(RcfRoundTrip, ImagesSurviveAndFilesHaveTheWrittenSize) {
  std::mt19937 rng(516);
  for (uint16_t count : {0, 1, 2, 37, 398, 399}) {
    const TestFileImage image = RandomImage(rng, count);
    MemoryStream file;
    ASSERT_EQ(WriteRcf(file, image), RcfResult::Ok);
    EXPECT_EQ(file.Data().size(), WrittenSize(image)) << count;
    ASSERT_TRUE(file.Seek(0));
    TestFileImage back;
    ASSERT_EQ(ReadRcf(file, back), RcfResult::Ok);
    // Built through the setters, the image holds zeros wherever the format carries nothing.
    EXPECT_EQ(back, image) << count;
  }
}

TEST(RcfWrite, CountAboveTheLimitWritesOnly399Items) {
  std::mt19937 rng(7);
  TestFileImage image = RandomImage(rng, 399);
  image.SetItemCount(0xFFFF);
  MemoryStream file;
  ASSERT_EQ(WriteRcf(file, image), RcfResult::Ok);
  image.SetItemCount(399);
  EXPECT_EQ(file.Data().size(), WrittenSize(image));
  ASSERT_TRUE(file.Seek(0));
  TestFileImage back;
  ASSERT_EQ(ReadRcf(file, back), RcfResult::Ok);
  EXPECT_EQ(back.ItemCount(), 399);
  EXPECT_EQ(back, image);
}

TEST(RcfWrite, TextFieldWithoutZeroIsWrittenWholeAndReadBackCut) {
  TestFileImage image;
  auto field = image.Text10Field();
  std::fill(field.begin(), field.end(), uint8_t{'W'});
  image.SetItemCount(1);
  auto item_text = image.Text5Field(0);
  std::fill(item_text.begin(), item_text.end(), uint8_t{'V'});
  image.SetLong4(0, 0x56565656);  // the bytes before the text must not join it
  MemoryStream file;
  ASSERT_EQ(WriteRcf(file, image), RcfResult::Ok);
  ASSERT_TRUE(file.Seek(0));
  TestFileImage back;
  ASSERT_EQ(ReadRcf(file, back), RcfResult::Ok);
  EXPECT_EQ(back.Text10(), std::string(50, 'W'));
  EXPECT_EQ(back.Text5(0), std::string(10, 'V'));
  EXPECT_EQ(back.Long4(0), 0x56565656u);
}

TEST(RcfWrite, RefusingSinkAtAnyPointIsReported) {
  std::mt19937 rng(3);
  const TestFileImage image = RandomImage(rng, 3);
  const size_t size = WrittenSize(image);
  for (size_t limit : {size_t{0}, size_t{16}, size_t{17}, size_t{21}, size_t{30}, size / 2, size - 1}) {
    MemoryStream sink;
    sink.SetWriteLimit(limit);
    EXPECT_EQ(WriteRcf(sink, image), RcfResult::WriteFailed) << limit;
  }
  MemoryStream exact;
  exact.SetWriteLimit(size);
  EXPECT_EQ(WriteRcf(exact, image), RcfResult::Ok);
}

using RcfFileTest = testing_support::ScratchDirTest;

TEST_F(RcfFileTest, SaveReplacesAndLoadReadsBack) {
  std::mt19937 rng(11);
  const TestFileImage big = RandomImage(rng, 50);
  const TestFileImage small = RandomImage(rng, 1);
  ASSERT_EQ(SaveRcfFile(Path("t.rcf"), big), RcfResult::Ok);
  ASSERT_EQ(SaveRcfFile(Path("t.rcf"), small), RcfResult::Ok);
  EXPECT_EQ(fs::file_size(Path("t.rcf")), WrittenSize(small)) << "an old, longer file must be replaced";
  TestFileImage back;
  ASSERT_EQ(LoadRcfFile(Path("t.rcf"), back), RcfResult::Ok);
  EXPECT_EQ(back, small);
}

TEST_F(RcfFileTest, FailuresAreDistinct) {
  TestFileImage image;
  EXPECT_EQ(LoadRcfFile(Path("missing.rcf"), image), RcfResult::CannotOpen);
  EXPECT_EQ(LoadRcfFile(dir_.string(), image), RcfResult::CannotOpen);
  EXPECT_EQ(SaveRcfFile(Path("no/dir/t.rcf"), image), RcfResult::CannotCreate);
  EXPECT_EQ(SaveRcfFile(dir_.string(), image), RcfResult::CannotCreate);
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(SaveRcfFile("/dev/full", image), RcfResult::WriteFailed);
  }
  // A file whose read fails (here the process's own memory at address 0: EIO) is an error,
  // not a file that ends early.
  if (fs::exists("/proc/self/mem")) {
    EXPECT_EQ(LoadRcfFile("/proc/self/mem", image), RcfResult::ReadFailed);
  }
}

// A pipe has no size and cannot seek (`zi516-cli rcf dump <(cat file.rcf)`): it is read
// whole and gives the same image as the file.
TEST_F(RcfFileTest, PipeReadsLikeTheFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in its file system";
#else
  std::mt19937 rng(12);
  const TestFileImage image = RandomImage(rng, 399);
  MemoryStream file;
  ASSERT_EQ(WriteRcf(file, image), RcfResult::Ok);
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for writing only, so that the open waits for the reader: data written into a
  // FIFO nobody has open for reading is lost.
  std::thread writer([&] {
    if (std::FILE* w = std::fopen(fifo.c_str(), "wb")) {
      std::fwrite(file.Data().data(), 1, file.Data().size(), w);
      std::fclose(w);
    }
  });
  TestFileImage back;
  const RcfResult result = LoadRcfFile(fifo, back);
  writer.join();
  ASSERT_EQ(result, RcfResult::Ok);
  EXPECT_EQ(back, image);
#endif
}

// ItemCount 399 and nothing but empty records of an unknown tag: every lookup misses and
// takes its default (the speed of this case is measured by bench_rcf).
TEST(RcfHostile, FillerRecordsGiveDefaults) {
  MemoryStream s;
  uint8_t version[4];
  write_u32le(version, 0, kRcfVersion);
  s.Write(kRcfSignature.data(), kRcfSignature.size());
  s.Write(version, sizeof version);
  ASSERT_TRUE(WriteTaggedValue(s, rcf_tags::kItemCount, 399));
  const uint8_t empty[] = {0};
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(WriteTaggedString(s, 9, empty));
  ASSERT_TRUE(s.Seek(0));
  TestFileImage image;
  ASSERT_EQ(ReadRcf(s, image), RcfResult::Ok);
  TestFileImage want;
  want.SetByte12(1);
  want.SetItemCount(399);
  EXPECT_EQ(image, want);
}

// A stream of `size` bytes, made as they are read: `head`, then records of tag 9 with no
// data (zero bytes but the tag). It tells its size like a file, or not at all like a pipe,
// and counts what it delivers; past `readLimit` bytes it fails, so that a reader that
// tries to take it whole is caught without filling the memory.
class HugeStream final : public Stream {
 public:
  HugeStream(std::vector<uint8_t> head, uint64_t size, bool knownSize, uint64_t readLimit)
      : head_(std::move(head)), size_(size), knownSize_(knownSize), readLimit_(readLimit) {}
  size_t Read(void* dst, size_t n) override {
    auto* out = static_cast<uint8_t*>(dst);
    size_t got = 0;
    for (; got < n && pos_ < size_; ++got, ++pos_) {
      if (pos_ >= readLimit_) {
        failed_ = true;
        break;
      }
      const uint64_t r = pos_ - head_.size();
      out[got] = pos_ < head_.size() ? head_[pos_] : (r % 6 == 0 ? 9 : 0);
    }
    return got;
  }
  size_t Write(const void*, size_t) override { return 0; }
  uint64_t Position() const override { return knownSize_ ? pos_ : 0; }
  uint64_t Size() const override { return knownSize_ ? size_ : 0; }
  bool Seek(uint64_t) override { return false; }
  bool Failed() const override { return failed_; }
  uint64_t Delivered() const { return pos_; }

 private:
  std::vector<uint8_t> head_;
  uint64_t size_, pos_ = 0;
  bool knownSize_;
  uint64_t readLimit_;
  bool failed_ = false;
};

std::vector<uint8_t> RcfHead() {
  std::vector<uint8_t> head(kRcfSignature.begin(), kRcfSignature.end());
  head.resize(head.size() + 4);
  write_u32le(head, kRcfSignature.size(), kRcfVersion);
  return head;
}

// A large file of another kind (or one that only starts like a test file) must be refused
// from its first bytes, or from its size, instead of being read whole first: 3 GiB would
// take seconds and the memory, and where that runs out the user would be told that the
// file cannot be read instead of that it is no test file.
TEST(RcfHostile, LargeFilesAreRefusedWithoutReadingThemWhole) {
  constexpr uint64_t kHuge = uint64_t{3} << 30;
  const std::vector<uint8_t> other = {'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xB8, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    uint64_t size;
    bool knownSize;
    RcfResult want;
    uint64_t mostRead;
  } const cases[] = {
      {"another kind, a file", other, kHuge, true, RcfResult::UnknownFormat, 21},
      {"another kind, a pipe", other, kHuge, false, RcfResult::UnknownFormat, 21},
      {"signature and version, a file", RcfHead(), kHuge, true, RcfResult::UnknownFormat, 21},
      {"signature and version, a pipe", RcfHead(), kHuge, false, RcfResult::UnknownFormat,
       21 + kRcfMaxRecordBytes + 1},
      {"the most records, a file", RcfHead(), 21 + kRcfMaxRecordBytes, true, RcfResult::Ok,
       21 + kRcfMaxRecordBytes},
      {"the most records, a pipe", RcfHead(), 21 + kRcfMaxRecordBytes, false, RcfResult::Ok,
       21 + kRcfMaxRecordBytes},
      {"one byte more, a file", RcfHead(), 22 + kRcfMaxRecordBytes, true, RcfResult::UnknownFormat, 21},
      {"one byte more, a pipe", RcfHead(), 22 + kRcfMaxRecordBytes, false, RcfResult::UnknownFormat,
       22 + kRcfMaxRecordBytes},
  };
  for (const Case& c : cases) {
    HugeStream stream(c.head, c.size, c.knownSize, 4 * kRcfMaxRecordBytes);
    TestFileImage image;
    image.SetItemCount(7);
    EXPECT_EQ(ReadRcf(stream, image), c.want) << c.what;
    EXPECT_LE(stream.Delivered(), c.mostRead) << c.what;
    if (c.want != RcfResult::Ok) EXPECT_EQ(image.ItemCount(), 7) << c.what << ": the image must stay as it was";
  }
}

}  // namespace
}  // namespace zi516
