#include "core/io/stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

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
  if (pos_ > limit_) return 0;
  const size_t room = static_cast<size_t>(limit_ - pos_);
  const size_t k = std::min(n, room);
  if (k == 0) return 0;
  const uint64_t end = pos_ + k;
  if (end > data_.size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, src, k);
  pos_ = end;
  return k;
}

bool MemoryStream::Seek(uint64_t position) {
  pos_ = position;
  return true;
}

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, Mode mode) {
  std::FILE* f = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "w+b");
  if (!f) return nullptr;
  return std::unique_ptr<FileStream>(new FileStream(f));
}

FileStream::~FileStream() { std::fclose(f_); }

size_t FileStream::Read(void* dst, size_t n) { return std::fread(dst, 1, n, f_); }

size_t FileStream::Write(const void* src, size_t n) { return std::fwrite(src, 1, n, f_); }

uint64_t FileStream::Position() const {
  const long p = std::ftell(f_);
  return p < 0 ? 0 : static_cast<uint64_t>(p);
}

uint64_t FileStream::Size() const {
  const long here = std::ftell(f_);
  if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(f_);
  std::fseek(f_, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool FileStream::Seek(uint64_t position) {
  if (position > static_cast<uint64_t>(LONG_MAX)) return false;
  return std::fseek(f_, static_cast<long>(position), SEEK_SET) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  auto f = FileStream::Open(path, FileStream::Mode::Read);
  if (!f) return false;
  const uint64_t size = f->Size();
  out.assign(static_cast<size_t>(size), 0);
  return f->Read(out.data(), out.size()) == out.size();
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  auto f = FileStream::Open(path, FileStream::Mode::Create);
  if (!f) return false;
  return f->Write(data.data(), data.size()) == data.size();
}

}  // namespace zi516
