/*
 * Tests the recent-files list: ParseRecentFilesText and FormatRecentFilesText convert between
 * bytes and lines, and RecentFiles loads, orders, limits and saves entries. Loading drops blank
 * lines and entries the given exists function rejects; adding puts a file on top, removes its
 * first equal entry from the top under the list's comparison (by default ASCII case-insensitive),
 * and caps the list at 20 entries. SaveMerged rereads the file first, so two programs sharing one
 * file keep each other's additions, and an addition that failed to save is brought by the next
 * save.
 */
#include "core/shell/recent_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir_test.h"

namespace zi516 {
namespace {

using Lines = std::vector<std::string>;

// Turns a string's characters into bytes with no terminating zero.
std::vector<uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

struct ParseCase {
  const char* name;
  std::string bytes;
  Lines lines;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseRecentFilesTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRecentFilesTextTest, SplitsAsWritten) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ParseRecentFilesText(B(c.bytes)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, ParseRecentFilesTextTest,
    ::testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      ParseCase{"CrOnly", "a\rb\r", {"a", "b"}}, ParseCase{"LfOnly", "a\nb\n", {"a", "b"}},
                      ParseCase{"Mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                      ParseCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      ParseCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      ParseCase{"BlankLinesKept", "\r\n\r\na\r\n", {"", "", "a"}},
                      ParseCase{"ZeroEndsTheText", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
                      ParseCase{"ZeroFirst", std::string("\0a\r\n", 4), {}},
                      ParseCase{
                          "HighBytesKept", "C:\\\xB2\xE2\xCA\xD4.RCF\r\n", {"C:\\\xB2\xE2\xCA\xD4.RCF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatRecentFilesText, EveryLineEndsWithCrLf) {
  EXPECT_EQ(FormatRecentFilesText({}), std::vector<uint8_t>{});
  EXPECT_EQ(FormatRecentFilesText({"a", "\xB2\xE2"}), B("a\r\n\xB2\xE2\r\n"));
  // Formatting and parsing again gives the same lines.
  EXPECT_EQ(ParseRecentFilesText(FormatRecentFilesText({"x", "y"})), (Lines{"x", "y"}));
}

// Gives prefix0, prefix1 and so on, n lines in order.
Lines Numbered(int n, const char* prefix = "f") {
  Lines lines;
  for (int i = 0; i < n; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}
const auto kAllExist = [](const std::string&) { return true; };

TEST(RecentFiles, LoadingDropsBlankLinesAndMissingFilesKeepingTheOrder) {
  const std::set<std::string> existing = {"a", "c", "e"};
  RecentFiles list;
  list.Load(Lines{"a", "", "b", "c", "", "d", "e"},
            [&](const std::string& p) { return existing.count(p) > 0; });
  EXPECT_EQ(list.Entries(), (Lines{"a", "c", "e"}));
}

TEST(RecentFiles, ALongerListFromTheFileIsNotCutAndKeepsItsLength) {
  RecentFiles list;
  list.Load(Numbered(25), kAllExist);
  EXPECT_EQ(list.Entries().size(), 25u);
  list.AddRecentFile("new");
  Lines expected = Numbered(25);
  expected.insert(expected.begin(), "new");
  // A new entry goes on top and the one then at index 20 goes, so a longer list loaded from the
  // file keeps its 25 entries.
  expected.erase(expected.begin() + 20);  // the 21st goes, and only that one
  EXPECT_EQ(list.Entries(), expected);
  EXPECT_EQ(list.Entries().size(), 25u);
}

TEST(RecentFiles, TwentyEntriesDropTheOldestOnANewFile) {
  RecentFiles list;
  list.Load(Numbered(20), kAllExist);
  list.AddRecentFile("new");
  ASSERT_EQ(list.Entries().size(), 20u);
  EXPECT_EQ(list.Entries().front(), "new");
  // With 20 entries the new one pushes out f19, leaving f18 last.
  EXPECT_EQ(list.Entries().back(), "f18");
}

TEST(RecentFiles, AFileAlreadyInTheListMovesToTheTop) {
  RecentFiles list;
  list.Load(Lines{"a", "b", "c", "d"}, kAllExist);
  list.AddRecentFile("c");
  EXPECT_EQ(list.Entries(), (Lines{"c", "a", "b", "d"}));
  // A full list that re-adds one of its own keeps all its entries.
  RecentFiles full;
  full.Load(Numbered(20), kAllExist);
  full.AddRecentFile("f19");
  EXPECT_EQ(full.Entries().size(), 20u);
  // Re-adding f19 moves it to the top, so f18 becomes the last of the 20 and nothing is dropped.
  EXPECT_EQ(full.Entries()[19], "f18");
}

TEST(RecentFiles, LetterCaseDoesNotMakeASecondEntry) {
  RecentFiles list;
  list.AddRecentFile("C:\\Tests\\One.RCF");
  list.AddRecentFile("x");
  // The later spelling replaces the earlier one and moves to the top.
  list.AddRecentFile("c:\\tests\\one.rcf");
  EXPECT_EQ(list.Entries(), (Lines{"c:\\tests\\one.rcf", "x"})) << "spelled as in the latest download";
}

TEST(RecentFiles, TheComparisonIsThePrograms) {
  // Only the first equal entry from the top goes.
  RecentFiles list(
      [](const std::string& a, const std::string& b) { return a.substr(0, 1) == b.substr(0, 1); });
  list.Load(Lines{"x1", "a1", "a2"}, kAllExist);
  list.AddRecentFile("a3");
  // a1 is the first entry from the top equal to a3 and goes; a2 stays.
  EXPECT_EQ(list.Entries(), (Lines{"a3", "x1", "a2"}));
}

TEST(AsciiCaseInsensitiveEqual, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(AsciiCaseInsensitiveEqual("/Tmp/A.rcf", "/tmp/a.RCF"));
  EXPECT_FALSE(AsciiCaseInsensitiveEqual("a", "ab"));
  // 0xC0 and 0xE0 differ by 0x20, as an ASCII letter's two cases do, but they are not folded.
  EXPECT_FALSE(AsciiCaseInsensitiveEqual("\xC0", "\xE0")) << "bytes of other characters are not letters here";
  // '[' and '{' also differ by 0x20 and are not letters either.
  EXPECT_FALSE(AsciiCaseInsensitiveEqual("[", "{"));
}

class RecentFilesFileTest : public testing_support::ScratchDirTest {};

TEST_F(RecentFilesFileTest, SavesWithCrLfAndReadsBackDroppingVanishedFiles) {
  const std::string one = Path("one.rcf"), two = Path("two.rcf");
  ASSERT_TRUE(WriteWholeFile(one, {1}));
  ASSERT_TRUE(WriteWholeFile(two, {1}));
  RecentFiles list;
  list.AddRecentFile(one);
  list.AddRecentFile(Path("gone.rcf"));
  list.AddRecentFile(two);
  // Adding does not check for existence, so the folder and gone.rcf enter the list and the saved
  // file.
  list.AddRecentFile(dir_.string());  // a folder is no file
  ASSERT_TRUE(list.Save(Path(kRecentFilesFileName)));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(Path(kRecentFilesFileName), bytes));
  // The saved file lists the newest addition first, each line ending with CRLF.
  EXPECT_EQ(bytes, B(dir_.string() + "\r\n" + two + "\r\n" + Path("gone.rcf") + "\r\n" + one + "\r\n"));

  RecentFiles next;
  next.Load(Path(kRecentFilesFileName),
            [](const std::string& p) { return std::filesystem::is_regular_file(p); });
  EXPECT_EQ(next.Entries(), (Lines{two, one}));
}

TEST_F(RecentFilesFileTest, AMissingFileGivesAnEmptyListAndAnEmptyListAnEmptyFile) {
  RecentFiles list;
  // A list file that cannot be read leaves the list empty.
  list.Load(Path("missing.txt"), kAllExist);
  EXPECT_TRUE(list.Entries().empty());
  ASSERT_TRUE(list.Save(Path("empty.txt")));
  EXPECT_EQ(std::filesystem::file_size(Path("empty.txt")), 0u);
}

// Two programs share one list: each save puts that program's own additions on top of what
// the other saved meanwhile, and a program that added nothing keeps the other's entries.
TEST_F(RecentFilesFileTest, TwoProgramsMergeTheirAdditionsOnSave) {
  const std::string file = Path(kRecentFilesFileName);
  const Lines files = {Path("a.rcf"), Path("b.rcf"), Path("c.rcf"), Path("d.rcf")};
  for (const std::string& f : files) ASSERT_TRUE(WriteWholeFile(f, {1}));
  const auto isFile = [](const std::string& p) { return std::filesystem::is_regular_file(p); };
  // Both programs start from a file that holds only a.rcf.
  ASSERT_TRUE(WriteWholeFile(file, B(files[0] + "\r\n")));
  RecentFiles first, second;
  first.Load(file, isFile);
  second.Load(file, isFile);

  first.AddRecentFile(files[1]);
  // The file now holds b, a.
  ASSERT_TRUE(first.SaveMerged(file, isFile));
  second.AddRecentFile(files[2]);
  // second rereads b, a and puts its own c on top: c, b, a.
  ASSERT_TRUE(second.SaveMerged(file, isFile));
  EXPECT_EQ(second.Entries(), (Lines{files[2], files[1], files[0]})) << "the list shows the other's too";
  first.AddRecentFile(files[0]);  // already on the list: moves to the top
  // first's re-addition of a goes on top of what second saved: a, c, b.
  ASSERT_TRUE(first.SaveMerged(file, isFile));
  EXPECT_EQ(first.Entries(), (Lines{files[0], files[2], files[1]}));

  RecentFiles idle;  // started before the file had any entry, added nothing
  // A program that added nothing writes the file's entries back unchanged.
  ASSERT_TRUE(idle.SaveMerged(file, isFile));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, B(files[0] + "\r\n" + files[2] + "\r\n" + files[1] + "\r\n"));

  // An addition that could not be saved is not forgotten: the next save brings it.
  second.AddRecentFile(files[3]);
  ASSERT_TRUE(std::filesystem::remove(file));
  // With a folder at the file's path SaveMerged cannot replace it and fails.
  std::filesystem::create_directory(file);  // nothing can replace a folder
  EXPECT_FALSE(second.SaveMerged(file, isFile));
  std::filesystem::remove(file);
  ASSERT_TRUE(second.SaveMerged(file, isFile));
  // The file is gone, so the save writes only the addition that had not been saved yet; c was
  // saved before and is not brought again.
  EXPECT_EQ(second.Entries(), (Lines{files[3]}));
}

TEST_F(RecentFilesFileTest, AFailedSaveLeavesTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to play a full disk";
#else
  const std::string path = Path(kRecentFilesFileName);
  RecentFiles list;
  list.AddRecentFile("old");
  ASSERT_TRUE(list.Save(path));
  // Load replaces the entries with 400 long names, far more than the 1024 bytes the limit below
  // allows.
  list.Load(Numbered(400, "a-long-path-name-to-fill-the-disk-"), kAllExist);
  {
    testing_support::FileSizeLimit full(1024);
    EXPECT_FALSE(list.Save(path));
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  // The failed save left the file as the first save wrote it.
  EXPECT_EQ(bytes, B("old\r\n"));
#endif
}

}  // namespace
}  // namespace zi516
