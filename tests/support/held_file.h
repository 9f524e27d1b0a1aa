#pragma once
// Windows only: holds a file open and shared with nobody, as another program can, for the
// lifetime of the object; every other open of it, and a replace, fails meanwhile.
#ifdef _WIN32
// Without the common dialogs' macros, which rename GetOpenFileName and the like.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QString>

namespace zi516::testing_support {

class HeldFile {
 public:
  explicit HeldFile(const QString& path)
      : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr)) {}
  ~HeldFile() {
    if (Held()) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace zi516::testing_support

#endif
