/*
 * Converts between the programs' UTF-8 file names and std::filesystem paths, and opens files by
 * such names. Conversion failures give empty results instead of exceptions, and on Windows an
 * empty path makes the open fail at once.
 */
#include "core/io/file_path.h"

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace zi516 {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  try {
    // Building from a u8string makes the path read the bytes as UTF-8; an invalid sequence throws
    // and yields the empty path.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string PathToUtf8(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return {};
  }
}

std::FILE* OpenFileUtf8(const std::string& utf8, const char* mode) {
#ifdef _WIN32
  const std::filesystem::path path = PathFromUtf8(utf8);
  if (path.empty()) return nullptr;
  const std::string_view m(mode);
  if (m.find('x') != std::string_view::npos) {
    // The C runtime's fopen knows no "x": create exclusively by hand (writing only).
    const int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    // Closes the descriptor when no FILE took it over, so it is not left open.
    if (f == nullptr) _close(fd);
    return f;
  }
  const std::wstring wide_mode(m.begin(), m.end());
  return _wfopen(path.c_str(), wide_mode.c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}

}  // namespace zi516
