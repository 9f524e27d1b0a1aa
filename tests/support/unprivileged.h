#pragma once
// Runs a check with an ordinary user's rights. Root may write any file, so a check of how
// write-protected files are treated proves nothing as root: there the check runs in a
// child process that has dropped to the user "nobody", with `dir` handed over to it.
// Elsewhere (an ordinary user, Windows) it runs in this process.
#include <functional>
#include <string>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace zi516::testing_support {

// The result of `check` (false as well when the rights could not be dropped).
inline bool AsUnprivilegedUser(const std::string& dir, const std::function<bool()>& check) {
#ifdef _WIN32
  (void)dir;
  return check();
#else
  if (::geteuid() != 0) return check();
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (::lchown(entry.path().c_str(), kNobody, kNoGroup) != 0) return false;
  }
  if (::chown(dir.c_str(), kNobody, kNoGroup) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
    ::_exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace zi516::testing_support
