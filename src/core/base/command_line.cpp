/*
 * Gives the program its arguments and environment values as UTF-8 and prepares its output. On
 * Windows they are read through the UTF-16 calls and converted; elsewhere the bytes pass through.
 */
#include "core/base/command_line.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#else
#include <cstdlib>
#endif

namespace zi516 {

#ifdef _WIN32

namespace {

std::string WideToUtf8(const wchar_t* wide) {
  // The first call returns the size needed, terminator included; 1 or less means an empty text or
  // a failed conversion.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the wide command line cannot be split, argv is used as it is, minus its first entry.
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  // Index 0 is the program's name and is skipped, as in the fallback.
  for (int i = 1; i < count; ++i) args.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

std::string EnvironmentUtf8(const char* name) {
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wideName(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName.data(), wideLength);
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    // Success returns the length without the terminator, which is below the buffer size. A
    // 70-character value first returns 71; the buffer grows and the second pass succeeds.
    if (n < value.size()) {
      value.resize(n);
      return WideToUtf8(value.c_str());
    }
    value.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

void UseUtf8Output() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string EnvironmentUtf8(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

void UseUtf8Output() {}

#endif

}  // namespace zi516
