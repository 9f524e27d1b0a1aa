#pragma once
// Byte streams. A read at or near the end delivers fewer bytes than asked; a sink may
// refuse a write (it then reports fewer bytes written). Callers check counts, and tell the
// end of the data from a failure with Failed(). A file stream may be a pipe, which cannot
// seek and does not know its size: read such a stream to its end (ReadToEnd).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zi516 {

class Stream {
 public:
  virtual ~Stream() = default;
  // Bytes actually read into `dst` (0 at the end or on error).
  virtual size_t Read(void* dst, size_t n) = 0;
  // Bytes actually written (fewer than n when the stream refuses).
  virtual size_t Write(const void* src, size_t n) = 0;
  // Current position and total size in bytes; 0 when the stream cannot tell (a pipe).
  virtual uint64_t Position() const = 0;
  virtual uint64_t Size() const = 0;
  // Moves the position; false when the stream cannot seek there. Positions past the end
  // are allowed (a later read then delivers nothing).
  virtual bool Seek(uint64_t position) = 0;
  // True once a read or write has failed for a reason other than the end of the data (an
  // I/O error). Memory streams never fail this way.
  virtual bool Failed() const { return false; }
  // A hint that about `bytes` more are about to be written at the position: a memory
  // stream makes room for them at once instead of growing step by step. Changes nothing
  // else, and may be ignored.
  virtual void ExpectWrite(uint64_t /*bytes*/) {}
};

// A growable in-memory stream. Writes past the end extend it (gaps filled with zeros).
class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  size_t Read(void* dst, size_t n) override;
  size_t Write(const void* src, size_t n) override;
  uint64_t Position() const override { return pos_; }
  uint64_t Size() const override { return data_.size(); }
  bool Seek(uint64_t position) override;
  void ExpectWrite(uint64_t bytes) override;

  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }
  // Refuse writes once the stream would hold more than `limit` bytes (for tests of sinks
  // that fail). SIZE_MAX, the default, means no limit.
  void SetWriteLimit(size_t limit) { limit_ = limit; }

 private:
  std::vector<uint8_t> data_;
  uint64_t pos_ = 0;
  size_t limit_ = SIZE_MAX;
};

// A file opened for reading, or created (truncated) for writing. Reads and writes may be
// mixed freely on a created file.
class FileStream final : public Stream {
 public:
  enum class Mode { Read, Create };
  // Null when the file cannot be opened or created, or when it is a directory.
  static std::unique_ptr<FileStream> Open(const std::string& path, Mode mode);
  ~FileStream() override;

  // Flushes and closes the file. True when every buffered byte reached the file; false on
  // a failure (disk full, I/O error) or when it was already closed. Afterwards reads and
  // writes deliver nothing and seeks fail.
  bool Close();

  size_t Read(void* dst, size_t n) override;
  size_t Write(const void* src, size_t n) override;
  uint64_t Position() const override;
  uint64_t Size() const override;
  bool Seek(uint64_t position) override;
  bool Failed() const override;

 private:
  enum class LastOp { None, Read, Write };
  explicit FileStream(std::FILE* f) : f_(f) {}
  // C streams need a positioning call between a write and a following read (and back).
  void SwitchTo(LastOp op);
  std::FILE* f_;
  LastOp last_ = LastOp::None;
};

// Appends the bytes from the stream's position to its end to `out`, reading until a read
// delivers nothing (so a pipe is read whole too). True when the end was reached; false on
// a read error or when the data does not fit in memory (`out` then holds what was read).
bool ReadToEnd(Stream& stream, std::vector<uint8_t>& out);

// Appends the bytes from the stream's position to `out` until the data ends or `limit`
// bytes were read, whichever comes first; a known size makes room once for what remains.
// True when it stopped for one of these reasons; false on a read error or when the bytes
// do not fit in memory (`out` then holds what was read). Reading exactly `limit` bytes
// says nothing of whether more follow: ask for one more to find out.
bool ReadAtMost(Stream& stream, std::vector<uint8_t>& out, size_t limit);

// Whole file into memory, read to its end (a pipe too). True when it was read completely;
// false when it cannot be opened, is a directory, is too large to hold, or a read fails.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Replaces the file with `data`. True when every byte was written and the file closed
// cleanly; false on any failure (the file may then be left partly written).
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace zi516
