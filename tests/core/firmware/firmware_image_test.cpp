// The firmware image for one instrument, from the package on a small stand-in executable
// (data/NAME.pkg) to the bytes the update sends (data/NAME.sent), and the block messages
// cut from it, read back with the simulated instrument's own decoder.
// data/make_cases.py writes the cases from the segments it states, not from our builder.
#include "core/firmware/firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/firmware/package.h"
#include "core/sim/sim_protocol.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;

// Every data file of these tests is found from here, relative to the source tree.
fs::path DataDir() { return fs::path(ZI516_SOURCE_DIR) / "tests/core/firmware/data"; }

// A missing or unreadable file is reported as a failure but does not stop the test: the caller
// gets an empty vector and goes on.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(path.string(), bytes)) << path;
  return bytes;
}

// Reads the tests' own copy of the default information block. A file of the wrong size is flagged;
// the copy is clamped to the block's size so it cannot overrun, and any bytes it does not reach
// stay zero.
InfoBlock TestDefaults() {
  const auto bytes = ReadFile(DataDir() / "default-info-block.bin");
  InfoBlock block{};
  EXPECT_EQ(bytes.size(), kInfoBlockSize);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), kInfoBlockSize), block.begin());
  return block;
}

// Values that make_cases.py states for one case; the test compares the builder's results against
// them.
struct Expected {
  DeviceKeyWords key{};
  uint32_t serial = 0;
  uint32_t end = 0;
  uint32_t checksum = 0;
};

// Parses "name = value" lines and ignores any line without " = ". The key is read as
// whitespace-separated hex words, the serial as decimal, and end and checksum as hex. A missing
// entry yields an empty string, and std::stoul then throws std::invalid_argument.
Expected ReadExpected(const fs::path& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find(" = ");
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
  }
  Expected e;
  std::istringstream key(values["key"]);
  for (auto& word : e.key) key >> std::hex >> word;
  e.serial = static_cast<uint32_t>(std::stoul(values["serial"]));
  e.end = static_cast<uint32_t>(std::stoul(values["end"], nullptr, 16));
  e.checksum = static_cast<uint32_t>(std::stoul(values["checksum"], nullptr, 16));
  return e;
}

// Each .pkg file in the data folder is one case, named by its stem. Sorting gives the
// parameterised tests a fixed order. With the error_code overload a missing folder gives an empty
// list instead of throwing; CoversTheCasesThatMatter then fails.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(DataDir(), ec))
    if (entry.path().extension() == ".pkg") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Entries 3 and 4 of the package hold the flash text and the information block text. If either
// entry cannot be read, the result is FlashImageUnusable, even when only the information entry is
// missing.
FirmwareBuild BuildFromPackageFile(const fs::path& pkg, const DeviceKeyWords& key) {
  const auto flash = ReadPackageEntry(pkg.string(), 3);
  const auto info = ReadPackageEntry(pkg.string(), 4);
  if (!flash || !info) return {FirmwareBuildError::FlashImageUnusable, {}};
  return BuildFirmwareImageFromPackage(flash->Data(), info->Data(), TestDefaults(), key);
}

// Parameterised by case name; the name selects the .pkg, .expect and .sent files.
class FirmwareImageDataTest : public ::testing::TestWithParam<std::string> {};

// Builds the image with the case's own key, then checks the stored fields and every encoded block
// against the independently written files.
TEST_P(FirmwareImageDataTest, BuildsTheImageAndSendsItsBytes) {
  const Expected e = ReadExpected(DataDir() / (GetParam() + ".expect"));
  const auto sent = ReadFile(DataDir() / (GetParam() + ".sent"));
  const FirmwareBuild build = BuildFromPackageFile(DataDir() / (GetParam() + ".pkg"), e.key);
  ASSERT_EQ(build.error, FirmwareBuildError::None);
  const FirmwareImage& image = build.image;
  ASSERT_EQ(image.bytes.size(), kFlashSize);
  EXPECT_EQ(image.end, e.end);
  EXPECT_EQ(image.checksum, e.checksum);
  // The checksum is also written into the image at kFirmwareChecksumOffset. The length field
  // counts bytes from kFirmwareStart up to end.
  EXPECT_EQ(read_u32le(image.bytes, kFirmwareChecksumOffset), e.checksum);
  EXPECT_EQ(read_u32le(image.bytes, kFirmwareLengthOffset), e.end - kFirmwareStart);
  // The .sent file holds the data of whole blocks. The last block is therefore padded past end,
  // and those padding bytes are compared as well.
  ASSERT_EQ(sent.size(), uint64_t{image.BlockCount()} * kFirmwareBlockData);

  // Every block, decoded as the instrument decodes it, carries the expected bytes (those
  // past end included) and its own address, percent and nonce.
  std::set<uint32_t> percents;
  for (uint32_t n = 0; n < image.BlockCount(); ++n) {
    SCOPED_TRACE(n);
    const uint32_t offset = kFirmwareStart + n * kFirmwareBlockData;
    // The multiplier is odd, so multiplying by n + 1 modulo 2^32 gives each block a different
    // nonce.
    const uint32_t nonce = 0x9E3779B9u * (n + 1);
    const auto payload = EncodeFirmwareBlock(image, offset, nonce, e.serial);
    const auto block = sim::DecodeFirmwareBlock(payload, e.serial);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->address, kFlashBase + offset);
    EXPECT_EQ(block->nonce, nonce);
    // The percent is the block's offset into the sent region times 100 over the region's length,
    // truncated. For example, the fifth block of a region eight blocks long gives 4*100/8 = 50.
    EXPECT_EQ(block->percent, uint64_t{n} * kFirmwareBlockData * 100 / (e.end - kFirmwareStart));
    EXPECT_LT(block->percent, 100u);
    EXPECT_TRUE(std::equal(block->data.begin(), block->data.end(), sent.begin() + n * kFirmwareBlockData));
    percents.insert(block->percent);
  }
  // The first block lies at the start of the region, so the smallest percent seen must be exactly
  // 0.
  EXPECT_EQ(*percents.begin(), 0u);
}

// Test names are the file stems, so a stem must contain only letters, digits and underscores, as
// Google Test requires.
INSTANTIATE_TEST_SUITE_P(Files, FirmwareImageDataTest, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

// Checks that the named cases exist, because the tests below read their .expect files by name.
TEST(FirmwareImageDataSet, CoversTheCasesThatMatter) {
  // The folder must hold the pairs the checks below compare; a lost file fails here.
  const auto names = CaseNames();
  for (const char* name :
       {"end_not_block_multiple", "end_not_block_multiple_other_instrument", "end_above_info_block",
        "end_above_info_block_other_instrument", "end_inside_info_block", "end_block_multiple"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The information block counts in the checksum only where it lies below end: two
// instruments share the checksum of a short image, and differ for a long one.
TEST(FirmwareImageTest, ChecksumDependsOnTheKeyOnlyWhenTheBlockLiesBelowEnd) {
  // Only the .expect files are read here: the claim concerns the checksums make_cases.py states,
  // independent of the builder.
  const auto checksum = [](const std::string& name) {
    return ReadExpected(DataDir() / (name + ".expect")).checksum;
  };
  EXPECT_EQ(checksum("end_not_block_multiple"), checksum("end_not_block_multiple_other_instrument"));
  EXPECT_NE(checksum("end_above_info_block"), checksum("end_above_info_block_other_instrument"));
}

// Pairs that differ by one in the serial (a, b) or by one in the nonce (a, c) must differ in every
// 32-bit word after the block header, so no word of the data passes through unchanged.
TEST(FirmwareImageTest, BlockWordsDifferForEveryNonceAndSerial) {
  const Expected e = ReadExpected(DataDir() / "end_block_multiple.expect");
  const FirmwareBuild build = BuildFromPackageFile(DataDir() / "end_block_multiple.pkg", e.key);
  ASSERT_EQ(build.error, FirmwareBuildError::None);
  const auto a = EncodeFirmwareBlock(build.image, kFirmwareStart, 1, 1906240137);
  const auto b = EncodeFirmwareBlock(build.image, kFirmwareStart, 1, 1906240138);
  const auto c = EncodeFirmwareBlock(build.image, kFirmwareStart, 2, 1906240137);
  for (const auto* other : {&b, &c}) {
    SCOPED_TRACE(other == &b ? "serial" : "nonce");
    for (uint32_t i = kFirmwareBlockHeader; i < kFirmwareBlockPayload; i += 4)
      ASSERT_NE(read_u32le(a, i), read_u32le(*other, i)) << i;
  }
}

// Byte i of the block holds the low 8 bits of i*3, so the words are not uniform. The key's last
// word, 0xFFFF, flips every bit of each sixth word.
TEST(FirmwareImageTest, PersonalisesEveryWordWithTheKeyInTurn) {
  InfoBlock block{};
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 3);
  const InfoBlock before = block;
  const DeviceKeyWords key = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0xFFFF};
  // Each 16-bit little-endian word at index i is XORed with key[i % 6]. A second call therefore
  // restores the original, as the final check expects.
  PersonaliseInfoBlock(block, key);
  for (size_t i = 0; i < kInfoBlockSize / 2; ++i)
    ASSERT_EQ(*read_u16le(block, 2 * i), *read_u16le(before, 2 * i) ^ key[i % 6]) << i;
  PersonaliseInfoBlock(block, key);
  EXPECT_EQ(block, before);
}

// --- texts that give no image ---

MemoryStream Text(const std::string& s) { return MemoryStream(std::vector<uint8_t>(s.begin(), s.end())); }

// One text pair that must not produce an image, with the error expected for it.
struct RefusalCase {
  const char* name;
  std::string flash;
  std::string info;
  FirmwareBuildError error;
};
// Lets Google Test print a failing case by its name rather than by its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The HEX end record. Each text below finishes with it, so the only difference between them is
// their data.
const std::string kEnd = ":00000001FF\r\n";
const std::string kFlashAt8000 = ":020000040800F2\r\n:0280000001027B\r\n" + kEnd;  // two bytes at 0x08008000
// A valid information text. SmallestImageIsOneBlockWithItsFields reads 0xAA and 0xBB from the
// first two bytes of the block it gives.
const std::string kInfoAt0 = ":02000000AABB99\r\n" + kEnd;

class FirmwareImageRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Builds from in-memory text with an all-zero key. Every refusal must come with an empty image,
// not a partly built one.
TEST_P(FirmwareImageRefusalTest, GivesNoImage) {
  MemoryStream flash = Text(GetParam().flash), info = Text(GetParam().info);
  const FirmwareBuild build = BuildFirmwareImage(flash, info, TestDefaults(), {});
  EXPECT_EQ(build.error, GetParam().error);
  EXPECT_TRUE(build.image.bytes.empty());
}

// Errors in the information text are reported as InfoBlockUnusable and errors in the flash text as
// FlashImageUnusable. Text that decodes but has nothing in the sent region gives NothingToSend.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareImageRefusalTest,
    ::testing::Values(RefusalCase{"info_rejected", kFlashAt8000, ":02000000aabb99\r\n" + kEnd,
                                  FirmwareBuildError::InfoBlockUnusable},
                      RefusalCase{"info_empty", kFlashAt8000, "", FirmwareBuildError::InfoBlockUnusable},
                      RefusalCase{"flash_rejected", ":0280000001027C\r\n" + kEnd, kInfoAt0,
                                  FirmwareBuildError::FlashImageUnusable},
                      RefusalCase{"flash_empty", "", kInfoAt0, FirmwareBuildError::FlashImageUnusable},
                      // Data only in the boot loader's region: nothing lies above 0x8000 to send.
                      RefusalCase{"flash_below_sent_region", ":020000040800F2\r\n:027FFE0001027E\r\n" + kEnd,
                                  kInfoAt0, FirmwareBuildError::NothingToSend},
                      RefusalCase{"flash_without_data", kEnd, kInfoAt0, FirmwareBuildError::NothingToSend}),
    [](const auto& info) { return std::string(info.param.name); });

// Two bytes of firmware give end = kFirmwareStart + 2, which is one block. SentBytes is therefore
// a single block payload, header included.
TEST(FirmwareImageTest, SmallestImageIsOneBlockWithItsFields) {
  MemoryStream flash = Text(kFlashAt8000), info = Text(kInfoAt0);
  // Only the key's first word is nonzero, so only the information block's first 16-bit word is
  // changed.
  const FirmwareBuild build = BuildFirmwareImage(flash, info, TestDefaults(), {0x1111, 0, 0, 0, 0, 0});
  ASSERT_EQ(build.error, FirmwareBuildError::None);
  EXPECT_EQ(build.image.end, kFirmwareStart + 2);
  EXPECT_EQ(build.image.BlockCount(), 1u);
  EXPECT_EQ(build.image.SentBytes(), uint64_t{kFirmwareBlockPayload});
  // Only the word at 0x8000 lies below end; the length field lies past it.
  EXPECT_EQ(build.image.checksum, 0x0201u);
  EXPECT_EQ(read_u32le(build.image.bytes, kFirmwareLengthOffset), 2u);
  // Key word 0x1111 XORs 0x11 into both the low and the high byte of the first word.
  EXPECT_EQ(build.image.bytes[kInfoBlockOffset], 0xAA ^ 0x11);
  EXPECT_EQ(build.image.bytes[kInfoBlockOffset + 1], 0xBB ^ 0x11);
  // The third byte is not covered by the information text, and the key word over it is 0. It
  // therefore keeps the default block's value.
  EXPECT_EQ(build.image.bytes[kInfoBlockOffset + 2], TestDefaults()[2]);
}

// Entries that do not expand are an empty information entry, an information entry shorter than its
// header, and an empty flash entry. Each is blamed on the entry it came from.
TEST(FirmwareImageTest, PackageEntriesThatDoNotExpandAreUnusable) {
  const auto pkg = DataDir() / "end_block_multiple.pkg";
  const auto flash = ReadPackageEntry(pkg.string(), 3);
  const auto info = ReadPackageEntry(pkg.string(), 4);
  ASSERT_TRUE(flash && info);
  const std::vector<uint8_t> shortStream(13, 0);  // less than the stream's header
  const auto defaults = TestDefaults();
  EXPECT_EQ(BuildFirmwareImageFromPackage(flash->Data(), {}, defaults, {}).error,
            FirmwareBuildError::InfoBlockUnusable);
  EXPECT_EQ(BuildFirmwareImageFromPackage(flash->Data(), shortStream, defaults, {}).error,
            FirmwareBuildError::InfoBlockUnusable);
  EXPECT_EQ(BuildFirmwareImageFromPackage({}, info->Data(), defaults, {}).error,
            FirmwareBuildError::FlashImageUnusable);
  // The entries swapped: the information block's text has no flash addresses.
  EXPECT_EQ(BuildFirmwareImageFromPackage(info->Data(), flash->Data(), defaults, {}).error,
            FirmwareBuildError::NothingToSend);
}

// An entry whose size field was damaged still starts with the whole HEX text, which ends
// at its end record; expanding it as declared would cost memory and time at every
// connection, so a size past the cap is refused before decoding.
TEST(FirmwareImageTest, EntryDeclaringMoreThanTheCapIsUnusable) {
  // A size field exactly at kMaxFirmwareTextSize is accepted, and any larger size is refused. The
  // refusal names the entry whose size field was damaged.
  const auto pkg = DataDir() / "end_block_multiple.pkg";
  const auto flash = ReadPackageEntry(pkg.string(), 3);
  const auto info = ReadPackageEntry(pkg.string(), 4);
  ASSERT_TRUE(flash && info);
  // Rewrites the little-endian size field at byte 10 of a copy of the entry; the rest of the entry
  // stays valid.
  const auto withSize = [](Bytes entry, uint32_t size) {
    std::vector<uint8_t> damaged(entry.begin(), entry.end());
    write_u32le(damaged, 10, size);
    return damaged;
  };
  const auto defaults = TestDefaults();
  struct {
    uint32_t size;
    FirmwareBuildError info, flash;
  } const cases[] = {
      {kMaxFirmwareTextSize, FirmwareBuildError::None, FirmwareBuildError::None},
      {kMaxFirmwareTextSize + 1, FirmwareBuildError::InfoBlockUnusable,
       FirmwareBuildError::FlashImageUnusable},
      {64u << 20, FirmwareBuildError::InfoBlockUnusable, FirmwareBuildError::FlashImageUnusable},
      {0xFFFFFFFFu, FirmwareBuildError::InfoBlockUnusable, FirmwareBuildError::FlashImageUnusable},
  };
  // Each size is tried once on each entry, with the other entry left intact.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(
        BuildFirmwareImageFromPackage(flash->Data(), withSize(info->Data(), c.size), defaults, {}).error,
        c.info);
    EXPECT_EQ(
        BuildFirmwareImageFromPackage(withSize(flash->Data(), c.size), info->Data(), defaults, {}).error,
        c.flash);
  }
}

// This file ends in .exe rather than .pkg, so CaseNames does not pick it up as a data case.
TEST(FirmwareImageTest, PackageWithFirmwareOnlyBelowTheSentRegionHasNothingToSend) {
  const FirmwareBuild build = BuildFromPackageFile(DataDir() / "nothing_to_send.exe", {});
  EXPECT_EQ(build.error, FirmwareBuildError::NothingToSend);
  EXPECT_TRUE(build.image.bytes.empty());
}

// With the sent region starting at 0x8000, offset 0x8800 and end 0x9001 give 0x800*100/0x1001 =
// 49.98, which truncates to 49. The last offsets give 99 even when end is a single byte past them.
TEST(FirmwareImageTest, PercentIsTruncatedAndNeverReaches100) {
  struct {
    uint32_t offset, end, percent;
  } const cases[] = {
      {0x8000, 0x8001, 0},  {0x8000, 0x80000, 0},   {0x8800, 0x9000, 50},
      {0x8800, 0x9001, 49}, {0x7F800, 0x80000, 99}, {0x7F800, 0x7F801, 99},
  };
  for (const auto& c : cases) EXPECT_EQ(FirmwarePercent(c.offset, c.end), c.percent) << std::hex << c.offset;
}

}  // namespace
}  // namespace zi516
