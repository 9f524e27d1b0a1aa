#pragma once
// Replacing a file all at once: readers (and a later start of the program) see either the
// old content or the new, never a half-written file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "core/io/stream.h"

namespace zi516 {

// A file written as a stream and put in place only when complete: writes go to a new
// temporary file in the folder of the target; Commit flushes it to the disk and renames it
// over the target. Without a successful Commit (a failure, or the stream destroyed first)
// the temporary file is removed and the target is untouched (an existing file keeps its
// content, a missing one stays missing). Write only: reads deliver nothing, and the only
// position it can seek to is the current one.
class AtomicFileStream final : public Stream {
 public:
  // Null when the target exists but this user may not write it (a write-protected file is
  // refused, though the folder would allow the rename), or when the temporary file cannot
  // be created (no such folder, not writable).
  static std::unique_ptr<AtomicFileStream> Create(const std::string& path);
  ~AtomicFileStream() override;
  AtomicFileStream(const AtomicFileStream&) = delete;
  AtomicFileStream& operator=(const AtomicFileStream&) = delete;

  // True when the target now holds exactly the bytes written. False when a write failed
  // before, or the flush or the rename fails (the target is a folder, the disk is full).
  // An existing file's permissions carry over to the new one. Afterwards writes deliver
  // nothing.
  bool Commit();

  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* src, size_t n) override;
  uint64_t Position() const override { return written_; }
  uint64_t Size() const override { return written_; }
  bool Seek(uint64_t position) override { return position == written_; }
  bool Failed() const override { return failed_; }

 private:
  AtomicFileStream(std::string path, std::string temp, std::FILE* f)
      : path_(std::move(path)), temp_(std::move(temp)), f_(f) {}
  void Discard();

  std::string path_;
  std::string temp_;  // empty once renamed or removed
  std::FILE* f_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// True when a file (or anything else) exists at `path` and this user may not write it.
bool ExistsButMayNotBeWritten(const std::string& path);

// Writes `data` through an AtomicFileStream. True when `path` now holds exactly `data`;
// false on any failure (a write-protected target included), `path` then being untouched
// and no temporary file left.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data);

}  // namespace zi516
