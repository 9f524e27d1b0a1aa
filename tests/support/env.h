#pragma once
// Setting and removing environment variables in tests, on POSIX and on Windows. Values are
// UTF-8; on Windows they are set in UTF-16, as the system keeps them (a Chinese value set
// through the narrow call would be read back in the ANSI code page).
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zi516::testing_support {

#ifdef _WIN32
inline std::wstring WideFromUtf8(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}
#endif

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _wputenv_s(WideFromUtf8(name).c_str(), WideFromUtf8(value).c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// The value of `name` in UTF-8, empty when it is not set.
inline std::string GetEnv(const char* name) {
#ifdef _WIN32
  const wchar_t* value = _wgetenv(WideFromUtf8(name).c_str());
  if (value == nullptr) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8.data(), n, nullptr, nullptr);
  return utf8;
#else
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _wputenv_s(WideFromUtf8(name).c_str(), L"");  // an empty value removes the variable there
#else
  ::unsetenv(name);
#endif
}

}  // namespace zi516::testing_support
