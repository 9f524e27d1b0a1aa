#include "core/base/named_mutex.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/env.h"

namespace zi516 {
namespace {

#ifdef _WIN32

// Named kernel mutexes: a second creation sees the first until its handle is closed, in
// this process as in any other (two processes are checked end to end with zi516-cli).
TEST(NamedMutexTest, SecondHolderSeesAlreadyExistsUntilFirstIsGone) {
  {
    NamedMutex first("ZI-516");
    EXPECT_EQ(first.state(), NamedMutex::State::Created);
    EXPECT_TRUE(first.held());
    NamedMutex second("ZI-516");
    EXPECT_TRUE(second.alreadyExists());
    EXPECT_FALSE(second.held());
    // A different name is a different mutex.
    EXPECT_TRUE(NamedMutex("516").held());
  }
  EXPECT_TRUE(NamedMutex("ZI-516").held());
}

TEST(NamedMutexTest, ANameWithABackslashFails) {
  // Only the kernel's "Global\\" and "Local\\" prefixes may hold one.
  EXPECT_EQ(NamedMutex("a\\b").state(), NamedMutex::State::Failed);
}

// The runtime folder is made in %LOCALAPPDATA% and named in UTF-8, also when the user's
// name there is Chinese (outside the ANSI code page, or inside it as with code page 936).
TEST(NamedMutexTest, RuntimeFolderIsInLocalAppDataNamedInUtf8) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / u8"zi516 张三 runtime";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const std::u8string base8 = base.u8string();
  const std::string want = std::string(base8.begin(), base8.end()) + "\\zi516";

  const std::string saved = testing_support::GetEnv("LOCALAPPDATA");
  testing_support::SetEnv("LOCALAPPDATA", std::string(base8.begin(), base8.end()));
  const std::string dir = PerUserRuntimeDir();
  testing_support::SetEnv("LOCALAPPDATA", saved);

  EXPECT_EQ(dir, want);
  EXPECT_TRUE(std::filesystem::is_directory(base / u8"zi516"));
  std::filesystem::remove_all(base);
}

#else

namespace fs = std::filesystem;

// Each test gets its own runtime folder, so no lock of a real instance interferes.
class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zi516-mutex-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    saved_xdg_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_xdg_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", saved_xdg_.c_str(), 1);
    }
    fs::remove_all(root_);
  }

  // What a separate process sees when it creates the mutex `name` now.
  static NamedMutex::State StateInChild(const std::string& name) {
    const pid_t pid = fork();
    if (pid == 0) {
      NamedMutex m(name);
      _exit(static_cast<int>(m.state()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<NamedMutex::State>(WEXITSTATUS(status));
  }

  std::string root_;
  std::string saved_xdg_;
};

TEST_F(NamedMutexTest, SecondHolderSeesAlreadyExistsUntilFirstIsGone) {
  {
    NamedMutex first("ZI-516");
    EXPECT_EQ(first.state(), NamedMutex::State::Created);
    EXPECT_TRUE(first.held());
    // Another open of the same file in this process is a separate lock, like another process.
    NamedMutex second("ZI-516");
    EXPECT_TRUE(second.alreadyExists());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(StateInChild("ZI-516"), NamedMutex::State::AlreadyExists);
    // A different name is a different mutex.
    EXPECT_EQ(StateInChild("516"), NamedMutex::State::Created);
  }
  EXPECT_EQ(StateInChild("ZI-516"), NamedMutex::State::Created);
}

TEST_F(NamedMutexTest, ChildThatHoldsItBlocksUsAndReleasesOnExit) {
  int ready[2];
  int quit[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(quit), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    NamedMutex m("516");
    char c = m.held() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(quit[0], &c, 1);
    _exit(0);  // process end releases the lock without a destructor running
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(NamedMutex("516").alreadyExists());
  (void)!write(quit[1], "q", 1);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(NamedMutex("516").held());
  for (int fd : {ready[0], ready[1], quit[0], quit[1]}) close(fd);
}

TEST_F(NamedMutexTest, RuntimeFolderIsPrivate) {
  const std::string dir = PerUserRuntimeDir();
  EXPECT_EQ(dir, root_ + "/zi516");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  NamedMutex m("ZI-516");
  EXPECT_TRUE(fs::is_regular_file(dir + "/ZI-516.lock"));
}

TEST_F(NamedMutexTest, ForeignOrOpenFolderIsRefused) {
  // A folder others may enter (as if planted in a shared /tmp) is not used.
  fs::create_directory(root_ + "/zi516");
  chmod((root_ + "/zi516").c_str(), 0777);
  EXPECT_EQ(PerUserRuntimeDir(), "");
  EXPECT_EQ(NamedMutex("ZI-516").state(), NamedMutex::State::Failed);

  // Nor is a symbolic link standing in its place.
  fs::remove(root_ + "/zi516");
  fs::create_directory(root_ + "/elsewhere");
  chmod((root_ + "/elsewhere").c_str(), 0700);
  fs::create_directory_symlink(root_ + "/elsewhere", root_ + "/zi516");
  EXPECT_EQ(PerUserRuntimeDir(), "");
}

TEST_F(NamedMutexTest, WithoutXdgFallsBackToUserFolderInTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_tmpdir = saved ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", (root_ + "/").c_str(), 1);
  const std::string dir = PerUserRuntimeDir();
  if (saved_tmpdir.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  }
  EXPECT_EQ(dir, root_ + "/zi516-" + std::to_string(getuid()));
}

TEST_F(NamedMutexTest, NamesThatWouldLeaveTheFolderFail) {
  for (const char* name : {"", "../x", "a/b", "..", "."}) {
    EXPECT_EQ(NamedMutex(name).state(), NamedMutex::State::Failed) << name;
  }
}

#endif

}  // namespace
}  // namespace zi516
