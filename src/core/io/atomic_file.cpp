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
#include <fcntl.h>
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

bool ExistsButMayNotBeWritten(const std::string& path) {
  const fs::path target = PathFromUtf8(path);
#ifdef _WIN32
  return _waccess(target.c_str(), 0) == 0 && _waccess(target.c_str(), 2) != 0;
#else
  // The effective user's rights, as an open for writing would check them (root passes).
  return ::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) == 0 &&
         ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0;
#endif
}

std::unique_ptr<AtomicFileStream> AtomicFileStream::Create(const std::string& path) {
  // Renaming over a file needs only the folder's rights: without this check a file its
  // owner protected from writing would be replaced all the same.
  if (ExistsButMayNotBeWritten(path)) return nullptr;
  std::string temp = TemporaryNameFor(path);
  // "x": never open a file that is already there.
  std::FILE* f = OpenFileUtf8(temp, "wbx");
  if (f == nullptr) return nullptr;
  return std::unique_ptr<AtomicFileStream>(new AtomicFileStream(path, std::move(temp), f));
}

AtomicFileStream::~AtomicFileStream() { Discard(); }

size_t AtomicFileStream::Write(const void* src, size_t n) {
  // A zero count may come with a null pointer, which fwrite must not be given.
  if (f_ == nullptr || n == 0) return 0;
  const size_t written = std::fwrite(src, 1, n, f_);
  if (written != n) failed_ = true;
  written_ += written;
  return written;
}

bool AtomicFileStream::Commit() {
  if (f_ == nullptr) return false;
  bool ok = !failed_ && FlushToDisk(f_);
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  if (ok) {
    std::error_code ec;
    const fs::path target = PathFromUtf8(path_);
    const fs::path written = PathFromUtf8(temp_);
    const fs::file_status existing = fs::status(target, ec);
    if (!ec && fs::is_regular_file(existing)) fs::permissions(written, existing.permissions(), ec);
    ec.clear();
    fs::rename(written, target, ec);
    ok = !ec;
    if (ok) temp_.clear();
  }
  Discard();
  return ok;
}

void AtomicFileStream::Discard() {
  if (f_ != nullptr) std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(PathFromUtf8(temp_), ec);
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data) {
  const auto file = AtomicFileStream::Create(path);
  if (!file) return false;
  if (file->Write(data.data(), data.size()) != data.size()) return false;
  return file->Commit();
}

}  // namespace zi516
