#pragma once
// A runtime folder of one test alone for the device lock (XDG_RUNTIME_DIR), so other programs
// and tests running at the same time neither see nor disturb the lock. Windows keeps named
// mutexes per session instead (CTest runs no two users of the lock at once there), so on
// Windows this does nothing.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace zi516::testing_support {

class PrivateRuntimeDir {
 public:
  // Makes "<temp>/<prefix>-XXXXXX" and points XDG_RUNTIME_DIR at it; Made() says whether
  // that worked.
  explicit PrivateRuntimeDir(const std::string& prefix) {
#ifndef _WIN32
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    path_ = tmpl;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
#else
    (void)prefix;
#endif
  }
  // Gives XDG_RUNTIME_DIR back its old value and removes the folder.
  ~PrivateRuntimeDir() {
#ifndef _WIN32
    if (path_.empty()) return;
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
#endif
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

  // True when the folder is in place (always on Windows, where none is needed).
  bool Made() const {
#ifndef _WIN32
    return !path_.empty();
#else
    return true;
#endif
  }
  // The folder; empty on Windows.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};

}  // namespace zi516::testing_support
