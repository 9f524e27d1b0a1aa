/*
 * Checks the package reader against files put together by MakeFile: an image, a payload, a
 * directory of 60-byte entries scrambled with kPackageKey, then a little-endian entry count and
 * four more bytes at the very end. ExtractPackageEntry and ParsePackageDirectory run on in-memory
 * blobs to cover the entry layout, the key restarting at the directory, absolute positions and
 * counts or entries that reach outside the file, which give an empty entry or no directory.
 * ReadPackageEntry then runs on a file in a scratch folder to check the stream it returns and that
 * the file itself stays as written.
 */
#include "core/firmware/package.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/protocol_constants.h"
#include "core/io/stream.h"
#include "support/scratch_dir_test.h"

namespace zi516 {
namespace {

using Blob = std::vector<uint8_t>;

// One directory record as the test writes it: an absolute file offset and a byte length, stored
// after 52 filler bytes.
struct DirEntry {
  uint32_t position;
  uint32_t length;
};

// Builds a file by hand (independently of the release tool): `image`, then `payload`,
// then the directory scrambled from its first byte, the count and four tail bytes.
Blob MakeFile(const Blob& image, const Blob& payload, const std::vector<DirEntry>& dir,
              std::optional<uint32_t> count = std::nullopt, uint32_t tail = 0xDEADBEEF) {
  Blob f = image;
  f.insert(f.end(), payload.begin(), payload.end());
  // Each record takes 60 bytes: bytes 0-51 are filler, 52-55 the position and 56-59 the length,
  // all little-endian.
  Blob d(dir.size() * 60);
  for (size_t i = 0; i < dir.size(); ++i) {
    // Filler byte b of record i is 0xC0 + i + b, so each record's header differs and can be
    // checked after unscrambling; for record 1, header[0] is 0xC1.
    for (size_t b = 0; b < 52; ++b) d[i * 60 + b] = static_cast<uint8_t>(0xC0 + i + b);
    write_u32le(d, i * 60 + 52, dir[i].position);
    write_u32le(d, i * 60 + 56, dir[i].length);
  }
  // j counts from the directory's own first byte, so the seven-byte key starts over there whatever
  // the image and payload lengths are.
  for (size_t j = 0; j < d.size(); ++j) d[j] ^= kPackageKey[j % 7];
  f.insert(f.end(), d.begin(), d.end());
  uint8_t t[8];
  // The count defaults to the number of records written; passing one lets a test claim more
  // records than the file holds.
  write_u32le(t, 0, count.value_or(static_cast<uint32_t>(dir.size())));
  write_u32le(t, 4, tail);
  f.insert(f.end(), t, t + 8);
  return f;
}

// Turns a string's characters into bytes with no terminating zero.
Blob Text(const std::string& s) { return {s.begin(), s.end()}; }

// An "executable" of 100 bytes and three files right after it.
Blob ThreeEntryFile(size_t image_size = 100) {
  // The 0x90 filler keeps the image distinct from the text payload.
  Blob image(image_size, 0x90);
  const Blob payload = Text("alphabravocharlie");
  const uint32_t at = static_cast<uint32_t>(image_size);
  // The payload is 17 bytes, so the entries are 5, 5 and 7 bytes at image_size, image_size + 5 and
  // image_size + 10.
  return MakeFile(image, payload, {{at, 5}, {at + 5, 5}, {at + 10, 7}});
}

TEST(PackageTest, ExtractsEveryEntryAndNothingBeyondTheCount) {
  const Blob file = ThreeEntryFile();
  const struct {
    int32_t index;
    std::string want;
  } cases[] = {{0, "alpha"}, {1, "bravo"}, {2, "charlie"}, {3, ""}, {4, ""}, {-1, ""}, {INT32_MIN, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(ExtractPackageEntry(file, c.index), Text(c.want));
  }
}

TEST(PackageTest, CountZeroGivesEmptyEntries) {
  // A 64-byte image, no payload and a count of 0: the file is only 72 bytes.
  const Blob file = MakeFile(Blob(64, 0x11), {}, {});
  ASSERT_TRUE(ParsePackageDirectory(file).has_value());
  // A count of zero still gives a directory, only an empty one, while every index gives an empty
  // entry.
  EXPECT_TRUE(ParsePackageDirectory(file)->empty());
  for (int32_t i : {0, 3, 4}) EXPECT_TRUE(ExtractPackageEntry(file, i).empty()) << i;
}

// The key restarts at the directory's first byte whatever the directory's offset modulo 7.
TEST(PackageTest, KeyRestartsAtTheDirectoryWhereverItLies) {
  // Image sizes 93 to 106 put the directory at each residue modulo 7 twice.
  for (size_t image_size = 93; image_size < 93 + 14; ++image_size) {
    SCOPED_TRACE(image_size);
    const Blob file = ThreeEntryFile(image_size);
    EXPECT_EQ(ExtractPackageEntry(file, 2), Text("charlie"));
    const auto dir = ParsePackageDirectory(file);
    ASSERT_TRUE(dir.has_value());
    ASSERT_EQ(dir->size(), 3u);
    EXPECT_EQ((*dir)[1].position, image_size + 5);
    EXPECT_EQ((*dir)[1].length, 5u);
    // Words 0-12 come back unscrambled too.
    EXPECT_EQ((*dir)[1].header[0], 0xC1);
    EXPECT_EQ((*dir)[1].header[51], 0xC1 + 51);
  }
}

TEST(PackageTest, ScramblingIsTheCyclicKeyAndItsOwnInverse) {
  Blob zeros(15, 0);
  ScramblePackageDirectory(zeros);
  // Scrambling zeros exposes the key: byte j becomes kPackageKey[j % 7], and 15 bytes cover two
  // full cycles and one more byte.
  for (size_t j = 0; j < zeros.size(); ++j) EXPECT_EQ(zeros[j], kPackageKey[j % 7]) << j;
  // A second pass with the same key gives the zeros back, since XOR with the same byte cancels.
  ScramblePackageDirectory(zeros);
  EXPECT_EQ(zeros, Blob(15, 0));
}

TEST(PackageTest, LastFourBytesHaveNoInfluence) {
  for (uint32_t tail : {0u, 0xFFFFFFFFu, 3u, 0x12345678u}) {
    // A 10-byte image with "xyz" right after it at offset 10; only the tail value changes between
    // rounds.
    const Blob file = MakeFile(Blob(10, 1), Text("xyz"), {{10, 3}}, std::nullopt, tail);
    EXPECT_EQ(ExtractPackageEntry(file, 0), Text("xyz")) << tail;
  }
}

TEST(PackageTest, PositionIsAbsoluteSoAnEntryMayLieAnywhere) {
  Blob image = Text("HEADERpayload-inside-the-image");
  // Entry 0 lies inside the image at offset 6, entry 1 is the image's first six bytes and entry 2
  // is the payload at 30, the image's length.
  const Blob file = MakeFile(image, Text("tail-file"), {{6, 7}, {0, 6}, {30, 9}});
  EXPECT_EQ(ExtractPackageEntry(file, 0), Text("payload"));
  EXPECT_EQ(ExtractPackageEntry(file, 1), Text("HEADER"));
  EXPECT_EQ(ExtractPackageEntry(file, 2), Text("tail-file"));
}

// Counts, directories and entries that reach outside the file are not followed.
TEST(PackageTest, OutOfFileCountDirectoryOrEntryGivesEmpty) {
  const Blob good = ThreeEntryFile();
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* name;
    Blob file;
    int32_t index;
    bool dir_parses;
  };
  const Case cases[] = {
      {"count larger than the file can hold", MakeFile(Blob(10, 0), {}, {{0, 1}}, 5), 0, false},
      {"count of 0xFFFFFFFF", MakeFile(Blob(10, 0), {}, {{0, 1}}, 0xFFFFFFFFu), 0, false},
      {"count whose 60-fold wraps in 32 bits", MakeFile(Blob(10, 0), {}, {{0, 1}}, 0x04444445u), 0, false},
      {"entry starts past the end", MakeFile(Blob(10, 0), {}, {{size + 1000, 1}}), 0, true},
      {"entry runs past the end", MakeFile(Blob(10, 0), {}, {{5, 1000}}), 0, true},
      {"position plus length wraps in 32 bits", MakeFile(Blob(10, 0), {}, {{0xFFFFFFF0u, 0x20}}), 0, true},
      {"length of 0xFFFFFFFF", MakeFile(Blob(10, 0), {}, {{1, 0xFFFFFFFFu}}), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ExtractPackageEntry(c.file, c.index).empty());
    EXPECT_EQ(ParsePackageDirectory(c.file).has_value(), c.dir_parses);
  }
  // Files of 0 to 7 bytes are too short even for the count and the four bytes after it.
  for (size_t n = 0; n < 8; ++n) {
    EXPECT_TRUE(ExtractPackageEntry(Blob(n, 0xFF), 0).empty()) << n;
    EXPECT_FALSE(ParsePackageDirectory(Blob(n, 0xFF)).has_value()) << n;
  }
}

TEST(PackageTest, EntryEndingExactlyAtTheFileEndIsRead) {
  // An entry may even cover the directory and the tail: only the file's bounds matter.
  Blob f = MakeFile(Blob(4, 7), {}, {{0, 0}});
  // Both calls build files of 4 + 60 + 8 = 72 bytes, so the second one's entry {0, 72} covers the
  // whole file.
  const uint32_t size = static_cast<uint32_t>(f.size());
  f = MakeFile(Blob(4, 7), {}, {{0, size}});
  EXPECT_EQ(ExtractPackageEntry(f, 0).size(), size);
}

// Each case writes its executable into a folder of its own: cases run in parallel.
class ReadPackageEntryTest : public testing_support::ScratchDirTest {
 protected:
  std::string path_;
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Path places the file inside this case's own scratch folder.
    path_ = Path("zi516_package_test.bin");
  }
};

TEST_F(ReadPackageEntryTest, ReadsFromTheFileAndLeavesThePositionAtTheEnd) {
  ASSERT_TRUE(WriteWholeFile(path_, ThreeEntryFile()));
  const auto s = ReadPackageEntry(path_, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Data(), Text("charlie"));
  // After the read the stream's position is at its end, 7 for "charlie", not at the start.
  EXPECT_EQ(s->Position(), 7u);

  const auto missing = ReadPackageEntry(path_, 3);
  // An index past the count still gives a stream, only an empty one at position 0; null is kept
  // for a file that cannot be read.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->Size(), 0u);
  EXPECT_EQ(missing->Position(), 0u);
}

TEST_F(ReadPackageEntryTest, UnreadableFileGivesNull) {
  EXPECT_EQ(ReadPackageEntry(path_ + ".does-not-exist", 0), nullptr);
}

TEST_F(ReadPackageEntryTest, FileOnDiskIsNotChanged) {
  const Blob file = ThreeEntryFile();
  ASSERT_TRUE(WriteWholeFile(path_, file));
  ASSERT_NE(ReadPackageEntry(path_, 1), nullptr);
  Blob after;
  // The file is read back whole and compared byte for byte with what was written.
  ASSERT_TRUE(ReadWholeFile(path_, after));
  EXPECT_EQ(after, file);
}

}  // namespace
}  // namespace zi516
