/*
 * Tests the release tool's package and Intel HEX writers by reading what they write back through
 * the program's own reader and loader. AppendPackage puts named entries, a directory and a trailer
 * after an executable image. The tests check that entries extract intact and that rewriting
 * replaces a package ExecutableImageSize finds. They also check that files not ending in a package
 * this tool wrote count as wholly executable. The HEX tests load the text into a zeroed flash
 * image and compare bytes and the extent the loader reports.
 */
#include "package_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/firmware/hex_loader.h"
#include "core/firmware/package.h"
#include "core/io/stream.h"

namespace zi516::pack {
namespace {

using Blob = std::vector<uint8_t>;

Blob Text(const std::string& s) { return {s.begin(), s.end()}; }

Blob SomeExecutable(size_t n = 1000) {
  Blob b(n);
  // Byte i is (i*31+7) mod 256, e.g. 0→7, 1→38, 9→30, so a wrongly placed offset shows up as a
  // mismatch.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
  return b;
}

TEST(PackageWriterTest, WrittenPackageReadsBackThroughTheProgramsReader) {
  const Blob exe = SomeExecutable();
  const std::vector<PackageInput> inputs = {
      {"name", Text("demo")}, {"empty", {}}, {"long-binary", Blob(70000, 0xA5)}, {"last", Text("x")}};
  const Blob out = AppendPackage(exe, inputs);

  ASSERT_GE(out.size(), exe.size());
  EXPECT_TRUE(std::equal(exe.begin(), exe.end(), out.begin()));
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(ExtractPackageEntry(out, static_cast<int32_t>(i)), inputs[i].bytes) << i;
  }
  // Index 4 is one past the last of the four entries.
  EXPECT_TRUE(ExtractPackageEntry(out, 4).empty());

  const auto dir = ParsePackageDirectory(out);
  ASSERT_TRUE(dir.has_value());
  ASSERT_EQ(dir->size(), inputs.size());
  // The first entry starts right after the executable's bytes.
  EXPECT_EQ((*dir)[0].position, exe.size());
  // Bytes 0-47 name the file, 48-51 carry its CRC-32.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>((*dir)[2].header.data())), "long-binary");
  // Little-endian; the top byte is cast first so that shifting it by 24 stays unsigned.
  const uint32_t crc = (*dir)[3].header[48] | (*dir)[3].header[49] << 8 | (*dir)[3].header[50] << 16 |
                       static_cast<uint32_t>((*dir)[3].header[51]) << 24;
  EXPECT_EQ(crc, Crc32(Text("x")));
  EXPECT_TRUE(std::equal(std::begin(kPackageTrailer), std::end(kPackageTrailer), out.end() - 4));
}

TEST(PackageWriterTest, RewritingReplacesThePackageInsteadOfStacking) {
  const Blob exe = SomeExecutable();
  const std::vector<PackageInput> a = {{"a", Text("first release")}, {"b", Text("more")}};
  const std::vector<PackageInput> b = {{"c", Text("second")}};
  const Blob once = AppendPackage(exe, a);
  EXPECT_EQ(ExecutableImageSize(once), exe.size());
  // Writing the same package again leaves the file unchanged.
  EXPECT_EQ(AppendPackage(once, a), once);
  EXPECT_EQ(AppendPackage(once, b), AppendPackage(exe, b));
  // An empty package is replaced as well.
  EXPECT_EQ(AppendPackage(AppendPackage(exe, {}), b), AppendPackage(exe, b));
}

TEST(PackageWriterTest, FilesWithoutAPackageOfOursAreKeptWhole) {
  const Blob exe = SomeExecutable();
  Blob trailer_only = exe;
  trailer_only.insert(trailer_only.end(), std::begin(kPackageTrailer), std::end(kPackageTrailer));
  Blob gap = AppendPackage(exe, {{"a", Text("abc")}});
  // Entries that do not run up to the directory are not a package this tool wrote.
  gap.insert(gap.begin(), 0x00);
  Blob foreign = AppendPackage(exe, {{"a", Text("abc")}});
  // The file's last byte no longer matches kPackageTrailer.
  foreign.back() = 'X';
  const struct {
    const char* name;
    const Blob& file;
  } cases[] = {{"plain executable", exe},
               {"trailer alone", trailer_only},
               {"shifted package", gap},
               {"other trailer", foreign},
               {"tiny file", Blob(3, 'Z')}};
  for (const auto& c : cases) EXPECT_EQ(ExecutableImageSize(c.file), c.file.size()) << c.name;
}

TEST(PackageWriterTest, Crc32KnownValues) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(Crc32(Text("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

// HEX texts from the writer load back through the program's loader byte for byte.
TEST(HexWriterTest, TextLoadsBackThroughTheLoader) {
  Blob low(5000), high(3000);
  for (size_t i = 0; i < low.size(); ++i) low[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < high.size(); ++i) high[i] = static_cast<uint8_t>(255 - i);
  // The second segment crosses a 64 KiB boundary, so an extended address record is needed mid-way.
  const uint32_t high_at = kFlashBase + 0x1FF00;
  for (size_t per_line : {1, 16, 32, 250}) {
    SCOPED_TRACE(per_line);
    const std::string text = WriteIntelHex({{kFlashBase + 0x100, low}, {high_at, high}}, per_line);
    // Only uppercase hex digits may appear.
    ASSERT_EQ(text.find_first_of("abcdef"), std::string::npos);
    MemoryStream s(Text(text));
    Blob image(0x80000, 0);
    // The extent is where the highest segment ends: 0x1FF00 + 3000.
    EXPECT_EQ(LoadHexFlashImage(image.data(), 0x80000, s), 0x1FF00u + high.size());
    EXPECT_TRUE(std::equal(low.begin(), low.end(), image.begin() + 0x100));
    EXPECT_TRUE(std::equal(high.begin(), high.end(), image.begin() + 0x1FF00));
    // The bytes just before and just after the low segment stay zero, so nothing was written
    // outside the segments.
    EXPECT_EQ(image[0xFF], 0);
    EXPECT_EQ(image[0x100 + low.size()], 0);
  }
}

TEST(HexWriterTest, InfoBlockAtZeroNeedsNoExtendedAddress) {
  const std::string text = WriteIntelHex(Text("ABCD"), 0);
  // Checksum: 0x04 + 0x41 + 0x42 + 0x43 + 0x44 = 0x10E. Its low byte 0x0E negated is 0xF2.
  EXPECT_EQ(text, ":0400000041424344F2\r\n:00000001FF\r\n");
}

}  // namespace
}  // namespace zi516::pack
