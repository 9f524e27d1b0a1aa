#include "core/base/named_mutex.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "core/base/command_line.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zi516 {

#ifdef _WIN32

NamedMutex::NamedMutex(const std::string& name) {
  // Initial ownership is requested; the handle is kept so the mutex lives as long as we do.
  handle_ = CreateMutexA(nullptr, TRUE, name.c_str());
  if (handle_ == nullptr) {
    state_ = State::Failed;
  } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
    state_ = State::AlreadyExists;
  } else {
    state_ = State::Created;
  }
}

NamedMutex::~NamedMutex() {
  if (handle_ != nullptr) {
    CloseHandle(handle_);
  }
}

std::string PerUserRuntimeDir() {
  // UTF-8 like every path in the programs: the user's name in it may be Chinese.
  const std::string base = EnvironmentUtf8("LOCALAPPDATA");
  if (base.empty()) {
    return {};
  }
  std::string dir = base + "\\zi516";
  const std::filesystem::path path(std::u8string(dir.begin(), dir.end()));
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  if (!std::filesystem::is_directory(path, ec)) {
    return {};
  }
  return dir;
}

#else

namespace {

// mkdir -m 0700 unless present, then insist on a real directory of ours that nobody else
// can enter: in a shared /tmp someone may have planted the name first.
bool EnsurePrivateDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string PerUserRuntimeDir() {
  std::string dir;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
    dir = std::string(xdg) + "/zi516";
  } else {
    std::string tmp = EnvOr("TMPDIR", "/tmp");
    while (tmp.size() > 1 && tmp.back() == '/') {
      tmp.pop_back();
    }
    dir = tmp + "/zi516-" + std::to_string(getuid());
  }
  return EnsurePrivateDir(dir) ? dir : std::string();
}

NamedMutex::NamedMutex(const std::string& name) {
  const std::string dir = PerUserRuntimeDir();
  // A name that could leave the folder is not a name we hand out; refuse it.
  if (dir.empty() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return;
  }
  const std::string path = dir + "/" + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    return;
  }
  int rc;
  do {
    rc = flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Created;
    return;
  }
  state_ = (errno == EWOULDBLOCK) ? State::AlreadyExists : State::Failed;
  // Keep no descriptor we do not lock with.
  close(fd_);
  fd_ = -1;
}

NamedMutex::~NamedMutex() {
  // Closing the last descriptor of the open file description releases the flock. The
  // file stays: removing it would race with another process that has it open.
  if (fd_ >= 0) {
    close(fd_);
  }
}

#endif

}  // namespace zi516
