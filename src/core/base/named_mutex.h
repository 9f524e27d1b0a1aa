#pragma once
#include <string>

namespace zi516 {

// A system-wide named mutex that lets instances of the program notice each other.
// On Windows it is a named kernel mutex; elsewhere an exclusive, non-blocking flock on a
// lock file in the per-user runtime folder (see PerUserRuntimeDir). The lock is held from
// construction until the object is destroyed or the process ends; it is never waited for.
class NamedMutex {
 public:
  enum class State {
    Created,        // this process now holds the mutex
    AlreadyExists,  // another process holds it
    Failed,         // neither could be established (folder or lock file unusable)
  };

  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // The outcome of the construction; it does not change afterwards.
  State state() const { return state_; }
  // True when another process held the mutex at construction.
  bool alreadyExists() const { return state_ == State::AlreadyExists; }
  // True while this object holds the mutex.
  bool held() const { return state_ == State::Created; }

 private:
  State state_ = State::Failed;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The folder, private to the current user, for lock files and local sockets of the
// program: "$XDG_RUNTIME_DIR/zi516" when XDG_RUNTIME_DIR is set, otherwise
// "zi516-<uid>" in $TMPDIR (or /tmp). Creates it (mode 0700) when missing. Returns the
// path without a trailing separator, or an empty string when the folder cannot be made
// or is not a directory owned by this user with no access for others (a folder planted by
// someone else in a shared temporary directory is refused, never used).
std::string PerUserRuntimeDir();

}  // namespace zi516
