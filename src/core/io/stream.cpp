/*
 * Implements the memory and file streams and the helpers that read whole streams or write whole
 * files. MemoryStream keeps its bytes and position in a vector and grows on write; FileStream
 * wraps a C FILE and remembers its last operation so reads and writes can alternate. The read
 * helpers grow the output in chunks and stop at a zero read, leaving Failed() to tell an error
 * from the end.
 */
#include "core/io/stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/io/file_path.h"

namespace zi516 {

size_t MemoryStream::Read(void* dst, size_t n) {
  if (pos_ >= data_.size()) return 0;
  const size_t avail = static_cast<size_t>(data_.size() - pos_);
  const size_t k = std::min(n, avail);
  if (k) std::memcpy(dst, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

size_t MemoryStream::Write(const void* src, size_t n) {
  if (pos_ >= limit_) return 0;
  // Writes are clipped to the limit: with a limit of 10 and the position at 8, a write of 5 stores
  // 2 bytes.
  const size_t room = static_cast<size_t>(limit_ - pos_);
  const size_t k = std::min(n, room);
  if (k == 0) return 0;
  const uint64_t end = pos_ + k;
  if (end > data_.size()) {
    // A write far past the end (after a wild seek) must not take the process down.
    if (end > data_.max_size()) return 0;
    try {
      // Resizing past the old end zero-fills the gap left by a seek beyond it.
      data_.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
      return 0;
    } catch (const std::length_error&) {
      return 0;
    }
  }
  std::memcpy(data_.data() + pos_, src, k);
  pos_ = end;
  return k;
}

void MemoryStream::ExpectWrite(uint64_t bytes) {
  if (pos_ >= limit_) return;
  // Only what the write limit would accept is reserved; enough capacity already, or a size too
  // large for the vector, leaves it alone.
  const uint64_t end = pos_ + std::min<uint64_t>(bytes, limit_ - pos_);
  if (end <= data_.capacity() || end > data_.max_size()) return;
  try {
    data_.reserve(static_cast<size_t>(end));
  } catch (const std::exception&) {
    // Only a hint: the writes grow the data as usual.
  }
}

bool MemoryStream::Seek(uint64_t position) {
  pos_ = position;
  return true;
}

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, Mode mode) {
  std::FILE* f = OpenFileUtf8(path, mode == Mode::Read ? "rb" : "w+b");
  if (!f) return nullptr;
  // fopen accepts a directory for reading; its "size" is then huge and every read fails.
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || (st.st_mode & S_IFMT) == S_IFDIR) {
    std::fclose(f);
    return nullptr;
  }
  return std::unique_ptr<FileStream>(new FileStream(f));
}

FileStream::~FileStream() {
  if (f_) std::fclose(f_);
}

bool FileStream::Close() {
  if (!f_) return false;
  const bool flushed = std::fflush(f_) == 0 && !std::ferror(f_);
  // The file is closed even when the flush failed, and f_ is cleared so the destructor does not
  // close it again.
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  return flushed && closed;
}

void FileStream::SwitchTo(LastOp op) {
  // A zero-offset seek from the current position is the positioning call C requires when a read
  // follows a write or the reverse; the first operation needs none.
  if (last_ != LastOp::None && last_ != op) std::fseek(f_, 0, SEEK_CUR);
  last_ = op;
}

size_t FileStream::Read(void* dst, size_t n) {
  if (!f_ || n == 0) return 0;
  SwitchTo(LastOp::Read);
  return std::fread(dst, 1, n, f_);
}

size_t FileStream::Write(const void* src, size_t n) {
  if (!f_ || n == 0) return 0;
  SwitchTo(LastOp::Write);
  return std::fwrite(src, 1, n, f_);
}

uint64_t FileStream::Position() const {
  if (!f_) return 0;
  const long p = std::ftell(f_);
  return p < 0 ? 0 : static_cast<uint64_t>(p);
}

uint64_t FileStream::Size() const {
  if (!f_) return 0;
  const long here = std::ftell(f_);
  // Finds the size by seeking to the end and back; a stream that cannot seek reports 0.
  if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(f_);
  std::fseek(f_, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool FileStream::Seek(uint64_t position) {
  // fseek takes a long, so larger positions are refused rather than cut short.
  if (!f_ || position > static_cast<uint64_t>(LONG_MAX)) return false;
  last_ = LastOp::None;  // a seek is itself the positioning call between reads and writes
  return std::fseek(f_, static_cast<long>(position), SEEK_SET) == 0;
}

bool FileStream::Failed() const { return f_ && std::ferror(f_); }

bool ReadToEnd(Stream& stream, std::vector<uint8_t>& out) {
  // The size is only a hint (a pipe has none): the loop reads until the data ends.
  constexpr size_t kMinChunk = 64 * 1024;
  constexpr size_t kMaxChunk = 16 * 1024 * 1024;
  const uint64_t position = stream.Position();
  const uint64_t size = stream.Size();
  try {
    if (size > position && size - position < out.max_size() - out.size()) {
      out.reserve(out.size() + static_cast<size_t>(size - position) + 1);  // +1: the read that finds the end
    }
    for (;;) {
      const size_t have = out.size();
      // Each round reads into the spare capacity, but never less than 64 KiB nor more than 16 MiB;
      // resize zero-fills the chunk, which is then shrunk back to the bytes actually read.
      const size_t want = std::clamp(out.capacity() - have, kMinChunk, kMaxChunk);
      out.resize(have + want);
      const size_t got = stream.Read(out.data() + have, want);
      out.resize(have + got);
      if (got == 0) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return !stream.Failed();
}

bool ReadAtMost(Stream& stream, std::vector<uint8_t>& out, size_t limit) {
  constexpr size_t kChunk = 64 * 1024;
  const uint64_t position = stream.Position();
  const uint64_t size = stream.Size();
  try {
    if (size > position) out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(size - position, limit)));
    size_t left = limit;
    while (left > 0) {
      const size_t have = out.size();
      // A chunk is the spare capacity or 64 KiB, whichever is larger, cut to what the limit
      // leaves: with a limit of 10 the first read asks for 10 bytes.
      const size_t want = std::min(left, std::max(kChunk, out.capacity() - have));
      out.resize(have + want);
      const size_t got = stream.Read(out.data() + have, want);
      out.resize(have + got);
      if (got == 0) break;
      left -= got;
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return !stream.Failed();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  auto f = FileStream::Open(path, FileStream::Mode::Read);
  if (!f) return false;
  out.clear();
  return ReadToEnd(*f, out);
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  auto f = FileStream::Open(path, FileStream::Mode::Create);
  if (!f) return false;
  // Close runs even after a short write so the file is not left open; the result needs both to
  // succeed.
  const bool written = f->Write(data.data(), data.size()) == data.size();
  return f->Close() && written;
}

}  // namespace zi516
