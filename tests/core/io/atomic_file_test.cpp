/*
 * Tests WriteFileAtomically and AtomicFileStream in a scratch folder: new content lands in a
 * temporary file beside the target and replaces it only on success or Commit. The cases check
 * replacement by shorter content, kept permissions, a write cut short by a file size limit, a
 * stream given up without Commit, refusal of a write-protected file by an unprivileged user, and
 * targets that cannot be files. After each case the folder's entry count shows that no temporary
 * file stayed behind.
 */
#include "core/io/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/io/stream.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir_test.h"
#include "support/unprivileged.h"

namespace zi516 {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing_support::ScratchDirTest {
 protected:
  // Reads a file of the scratch folder whole; a read failure is recorded as a test failure and
  // gives an empty vector.
  std::vector<uint8_t> Read(const char* name) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeFile(Path(name), out));
    return out;
  }
  // Counts every entry of the scratch folder, files and folders alike, so a leftover temporary
  // file shows up as one too many.
  size_t FilesInDir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
};

TEST_F(AtomicFileTest, CreatesAndReplacesLeavingNoTemporaryBehind) {
  const std::vector<uint8_t> first(5000, 0x11), second = {1, 2, 3};
  ASSERT_TRUE(WriteFileAtomically(Path("a.bin"), first));
  EXPECT_EQ(Read("a.bin"), first);
  ASSERT_TRUE(WriteFileAtomically(Path("a.bin"), second));
  EXPECT_EQ(Read("a.bin"), second) << "a shorter content replaces, it does not overwrite the start";
  ASSERT_TRUE(WriteFileAtomically(Path("empty.bin"), {}));
  EXPECT_TRUE(Read("empty.bin").empty());
  // Only a.bin and empty.bin remain, so both replacements cleaned up their temporaries.
  EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(AtomicFileTest, KeepsTheExistingFilesPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have only a read-only flag, no such permissions";
#endif
  ASSERT_TRUE(WriteFileAtomically(Path("p.bin"), std::vector<uint8_t>{1}));
  // Owner read and write only, so a replacement that took default permissions would show up in the
  // comparison below.
  fs::permissions(Path("p.bin"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(Path("p.bin"), std::vector<uint8_t>{2}));
  EXPECT_EQ(fs::status(Path("p.bin")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, AFailureHalfWayLeavesTheOldFileWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to play a full disk";
#else
  const std::vector<uint8_t> old(100, 0x5A);
  ASSERT_TRUE(WriteFileAtomically(Path("keep.bin"), old));
  {
    testing_support::FileSizeLimit full(4096);  // the disk fills up after 4 KiB
    // Both 100000-byte writes exceed the limit: one would replace an existing file, the other
    // would create a new one.
    EXPECT_FALSE(WriteFileAtomically(Path("keep.bin"), std::vector<uint8_t>(100000, 0xA5)));
    EXPECT_FALSE(WriteFileAtomically(Path("new.bin"), std::vector<uint8_t>(100000, 0xA5)));
  }
  EXPECT_EQ(Read("keep.bin"), old);
  EXPECT_FALSE(fs::exists(Path("new.bin"))) << "a failed save must not leave a half-written file";
  EXPECT_EQ(FilesInDir(), 1u) << "the temporary file must be removed";
#endif
}

TEST_F(AtomicFileTest, AStreamAppearsOnlyWhenCommitted) {
  const std::vector<uint8_t> old = {9, 9};
  ASSERT_TRUE(WriteFileAtomically(Path("keep.bin"), old));
  {
    auto f = AtomicFileStream::Create(Path("keep.bin"));
    ASSERT_NE(f, nullptr);
    // Size reports the 3 bytes written to the temporary file, not the target's 2 bytes.
    EXPECT_EQ(f->Write("abc", 3), 3u);
    EXPECT_EQ(f->Size(), 3u);
    EXPECT_EQ(FilesInDir(), 2u) << "the data goes to a temporary file beside the target";
  }  // destroyed without Commit: given up
  EXPECT_EQ(Read("keep.bin"), old);
  EXPECT_EQ(FilesInDir(), 1u);

  auto f = AtomicFileStream::Create(Path("new.bin"));
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f->Write("xy", 2), 2u);
  EXPECT_FALSE(fs::exists(Path("new.bin")));
  ASSERT_TRUE(f->Commit());
  EXPECT_EQ(Read("new.bin"), (std::vector<uint8_t>{'x', 'y', 'x', 'y', 'x', 'y'}));
  // Once committed the stream takes no more bytes and a second Commit fails, so the committed file
  // keeps its 6 bytes.
  EXPECT_EQ(f->Write("z", 1), 0u) << "nothing is written after the commit";
  EXPECT_FALSE(f->Commit());
  f.reset();
  EXPECT_EQ(Read("new.bin").size(), 6u);
  // keep.bin and new.bin: the committed temporary was renamed into place, not left beside it.
  EXPECT_EQ(FilesInDir(), 2u);
}

// Renaming needs only the folder's rights, so a write-protected file must be refused
// before anything is written: it keeps its content, and no temporary file stays behind.
TEST_F(AtomicFileTest, RefusesAWriteProtectedFileTheFolderWouldLetItReplace) {
  const std::vector<uint8_t> old = {7, 7, 7};
  ASSERT_TRUE(WriteFileAtomically(Path("locked.bin"), old));
  fs::permissions(Path("locked.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string locked = Path("locked.bin"), open = Path("open.bin");
  // The checks run as an unprivileged user inside the scratch folder; the lambda's result tells
  // whether all of them held.
  EXPECT_TRUE(testing_support::AsUnprivilegedUser(dir_.string(), [&] {
    return ExistsButMayNotBeWritten(locked) && AtomicFileStream::Create(locked) == nullptr &&
           !WriteFileAtomically(locked, std::vector<uint8_t>{1}) &&
           // The same user in the same folder may still save a file that allows it.
           !ExistsButMayNotBeWritten(open) && WriteFileAtomically(open, std::vector<uint8_t>{1}) &&
           !ExistsButMayNotBeWritten(open);
  }));
  // Adds owner write back to the file once the unprivileged checks are done.
  fs::permissions(Path("locked.bin"), fs::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(Read("locked.bin"), old);
  EXPECT_EQ(Read("open.bin"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(FilesInDir(), 2u) << "no temporary file may stay behind";
}

TEST_F(AtomicFileTest, FailsWhereNoFileCanBe) {
  fs::create_directories(Path("dir/inner"));
  // Even a folder that holds other entries is not replaced, and it keeps its contents.
  EXPECT_FALSE(WriteFileAtomically(Path("dir"), std::vector<uint8_t>{1})) << "a folder is not replaced";
  EXPECT_TRUE(fs::is_directory(Path("dir/inner")));
  EXPECT_FALSE(WriteFileAtomically(Path("no/such/folder/x.bin"), std::vector<uint8_t>{1}));
  // Only "dir" remains: neither failed save left a temporary or a file.
  EXPECT_EQ(FilesInDir(), 1u);
}

}  // namespace
}  // namespace zi516
