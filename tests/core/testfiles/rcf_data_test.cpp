// One case per NAME.rcf in data/: the image it reads into (or its failure) must match
// NAME.image byte for byte, and writing that image must give NAME.rewrite.rcf exactly.
// data/make_cases.py writes the cases from values it states, not from our reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "core/testfiles/rcf.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(ZI516_SOURCE_DIR) / "tests/core/testfiles/data"; }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A case name is the file name less its four-character .rcf ending, and .rewrite.rcf outputs are
// skipped. A missing folder sets ec instead of throwing and gives an empty list, which
// FolderHoldsCases reports. Sorting keeps the test order stable.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(DataDir(), ec)) {
    const std::string file = entry.path().filename().string();
    if (EndsWith(file, ".rcf") && !EndsWith(file, ".rewrite.rcf"))
      names.push_back(file.substr(0, file.size() - 4));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The image starts all zero at full size, so the .image file need list only non-zero rows. parsed
// stays false until a result line is seen.
struct Expected {
  bool parsed = false;
  std::string result;
  std::vector<uint8_t> image = std::vector<uint8_t>(kTestFileImageSize, 0);
};

// "result NAME", then "OFFSET b0 b1 ..." rows (hex) for the non-zero parts of the image.
Expected ParseExpected(const fs::path& path) {
  Expected e;
  std::ifstream in(path);
  if (!in) return e;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "result") {
      words >> e.result;
      continue;
    }
    // A first word that is not hex makes std::stoul throw, which fails the test.
    size_t offset = std::stoul(first, nullptr, 16);
    std::string byte;
    while (words >> byte) {
      // A row running past the image end returns with parsed still false, so the case fails
      // instead of writing out of range.
      if (offset >= e.image.size()) return e;
      e.image[offset++] = static_cast<uint8_t>(std::stoul(byte, nullptr, 16));
    }
  }
  e.parsed = !e.result.empty();
  return e;
}

std::string DescribeFirstDifference(Bytes got, Bytes want) {
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      std::ostringstream s;
      s << "first difference at offset " << i << " (0x" << std::hex << i << "): got 0x" << int(got[i])
        << ", want 0x" << int(want[i]);
      // The item and byte position are added only when the wanted bytes are a full image, where
      // offsets past the header split into fixed-size items.
      if (i >= kTestFileHeaderSize && want.size() == kTestFileImageSize)
        s << std::dec << " (item " << (i - kTestFileHeaderSize) / kTestFileItemSize << ", byte "
          << (i - kTestFileHeaderSize) % kTestFileItemSize << ")";
      return s.str();
    }
  }
  // With no difference in the shared prefix, the inputs are either equal or of different lengths.
  return got.size() == want.size()
             ? "equal"
             : "sizes differ: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
}

// This guards against a folder that is missing or lost its cases, which would otherwise
// instantiate no tests and pass.
TEST(RcfDataCases, FolderHoldsCases) { EXPECT_GE(CaseNames().size(), 10u) << DataDir(); }

class RcfDataTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RcfDataTest, ReadsAndRewritesExactly) {
  const std::string name = GetParam();
  const Expected want = ParseExpected(DataDir() / (name + ".image"));
  ASSERT_TRUE(want.parsed) << "missing or unreadable " << name << ".image";

  // A sentinel shows that a rejected file leaves the caller's image alone.
  TestFileImage image;
  image.SetLong13(0xDEADBEEF);
  const TestFileImage before = image;
  const RcfResult result = LoadRcfFile((DataDir() / (name + ".rcf")).string(), image);
  // The result is compared by name, because the .image file states it as text.
  ASSERT_EQ(RcfResultName(result), want.result);

  // The same bytes through a memory stream give the same outcome.
  std::vector<uint8_t> input;
  ASSERT_TRUE(ReadWholeFile((DataDir() / (name + ".rcf")).string(), input));
  MemoryStream memory_in(input);
  TestFileImage from_memory;
  // Reading the same bytes from memory must give the same result as loading the file.
  EXPECT_EQ(ReadRcf(memory_in, from_memory), result);

  if (result != RcfResult::Ok) {
    // A rejected file must leave the image, sentinel included, as it was.
    EXPECT_EQ(image, before);
    return;
  }
  EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), want.image.begin()))
      << DescribeFirstDifference(image.bytes(), want.image);
  EXPECT_EQ(from_memory, image);

  std::vector<uint8_t> rewrite;
  ASSERT_TRUE(ReadWholeFile((DataDir() / (name + ".rewrite.rcf")).string(), rewrite))
      << "missing " << name << ".rewrite.rcf";
  MemoryStream out;
  ASSERT_EQ(WriteRcf(out, image), RcfResult::Ok);
  EXPECT_EQ(out.Data(), rewrite) << DescribeFirstDifference(out.Data(), rewrite);

  // file → image → file → image: the carried values survive.
  MemoryStream again(out.Data());
  TestFileImage reread;
  ASSERT_EQ(ReadRcf(again, reread), RcfResult::Ok);
  EXPECT_EQ(reread.Text10(), image.Text10());
  EXPECT_EQ(reread.Byte12(), image.Byte12());
  EXPECT_EQ(reread.Long13(), image.Long13());
  EXPECT_EQ(reread.Word14(), image.Word14());
  ASSERT_EQ(reread.ItemCount(), image.ItemCount());
  for (size_t i = 0; i < image.ItemCount(); ++i) {
    EXPECT_EQ(reread.Byte0(i), image.Byte0(i)) << i;
    EXPECT_EQ(reread.Byte1(i), image.Byte1(i)) << i;
    EXPECT_EQ(reread.Byte2(i), image.Byte2(i)) << i;
    EXPECT_EQ(reread.Long3(i), image.Long3(i)) << i;
    EXPECT_EQ(reread.Long4(i), image.Long4(i)) << i;
    EXPECT_EQ(reread.Text5(i), image.Text5(i)) << i;
  }
}

// Each test is named after its case, so case file names must hold only letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Files, RcfDataTest, ::testing::ValuesIn(CaseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zi516
