#include "core/io/atomic_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/io/file_path.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zi516 {

namespace {

namespace fs = std::filesystem;

// A name beside `path` that no other writer (thread or process) picks at the same time.
std::string TemporaryNameFor(const std::string& path) {
  static std::atomic<uint32_t> counter{0};
#ifdef _WIN32
  const long pid = _getpid();
#else
  const long pid = static_cast<long>(::getpid());
#endif
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return path + ".tmp" + std::to_string(pid) + "_" + std::to_string(counter.fetch_add(1)) + "_" +
         std::to_string(static_cast<uint64_t>(now) & 0xFFFFFF);
}

bool FlushToDisk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return ::fsync(fileno(f)) == 0;
#endif
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data) {
  const std::string temp = TemporaryNameFor(path);
  // "x": never open a file that is already there.
  std::FILE* f = OpenFileUtf8(temp, "wbx");
  if (f == nullptr) return false;
  // An empty span may hold a null pointer, which fwrite must not be given even for 0 bytes.
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = FlushToDisk(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  const fs::path target = PathFromUtf8(path);
  const fs::path written = PathFromUtf8(temp);
  if (ok) {
    const fs::file_status existing = fs::status(target, ec);
    if (!ec && fs::is_regular_file(existing)) fs::permissions(written, existing.permissions(), ec);
    ec.clear();
    fs::rename(written, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(written, ec);
  return ok;
}

}  // namespace zi516
