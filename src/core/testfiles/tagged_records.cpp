#include "core/testfiles/tagged_records.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zi516 {
namespace {

constexpr size_t kRecordHeaderSize = 6;

// Moves to `pos`, or back to the first record when `pos` lies at or beyond the end.
void SeekOrWrap(Stream& stream, uint64_t RecordsStart, uint64_t end, uint64_t pos) {
  stream.Seek(pos >= end ? RecordsStart : pos);
}

// Walks the records from the current position for `tag`. Found: the record's data length,
// with the stream at its data. Not found: nullopt, with the stream at RecordsStart or, when
// the walk came round to where it began, there.
//
// In a chain of records reached from RecordsStart the walk meets its start again after one
// circuit. A start that is not on that chain (left mid-record, or before RecordsStart) is
// never met again, and the walk would circle for ever; it therefore also ends when it runs
// off the end a second time, having then walked the whole chain once.
std::optional<uint32_t> FindRecord(Stream& stream, uint64_t RecordsStart, uint16_t tag) {
  const uint64_t end = stream.Size();
  const uint64_t start = stream.Position();
  bool wrapped = false;
  for (;;) {
    uint8_t header[kRecordHeaderSize];
    if (stream.Read(header, sizeof header) != sizeof header) {
      stream.Seek(RecordsStart);
      return std::nullopt;
    }
    const uint16_t found = read_u16le(header, 0).value_or(0);
    const uint32_t length = read_u32le(header, 2).value_or(0);
    if (found == tag) return length;

    uint64_t pos = stream.Position() + length;  // 64-bit: a length near 4 GiB cannot wrap
    if (pos >= end) {
      if (wrapped) {
        stream.Seek(RecordsStart);
        return std::nullopt;
      }
      wrapped = true;
      pos = RecordsStart;
    }
    stream.Seek(pos);
    if (pos == start) return std::nullopt;
  }
}

bool WriteRecordHeader(Stream& stream, uint16_t tag, uint32_t length) {
  uint8_t header[kRecordHeaderSize];
  write_u16le(header, 0, tag);
  write_u32le(header, 2, length);
  return stream.Write(header, sizeof header) == sizeof header;
}

}  // namespace

bool WriteTaggedValue(Stream& stream, uint16_t tag, uint32_t value) {
  uint8_t data[4];
  write_u32le(data, 0, value);
  return WriteRecordHeader(stream, tag, 4) && stream.Write(data, sizeof data) == sizeof data;
}

bool WriteTaggedString(Stream& stream, uint16_t tag, Bytes field) {
  const size_t n = static_cast<size_t>(std::find(field.begin(), field.end(), uint8_t{0}) - field.begin());
  if (!WriteRecordHeader(stream, tag, static_cast<uint32_t>(n))) return false;
  return n == 0 || stream.Write(field.data(), n) == n;
}

uint32_t ReadTaggedValue(Stream& stream, uint64_t RecordsStart, uint16_t tag, uint32_t fallback) {
  const std::optional<uint32_t> length = FindRecord(stream, RecordsStart, tag);
  if (!length) return fallback;
  const uint64_t end = stream.Size();
  const uint64_t record_end = stream.Position() + *length;
  // Only a record of at least 4 bytes holds a value; either way the walk goes on behind
  // the whole record, so that the next lookup starts on a record boundary.
  if (*length < 4) {
    SeekOrWrap(stream, RecordsStart, end, record_end);
    return fallback;
  }
  uint8_t data[4];
  if (stream.Read(data, sizeof data) != sizeof data) {
    stream.Seek(RecordsStart);
    return fallback;
  }
  SeekOrWrap(stream, RecordsStart, end, record_end);
  return read_u32le(data, 0).value_or(fallback);
}

void ReadTaggedString(Stream& stream, uint64_t RecordsStart, uint16_t tag, MutableBytes field) {
  if (field.empty()) return;
  field[0] = 0;
  const std::optional<uint32_t> length = FindRecord(stream, RecordsStart, tag);
  if (!length) return;
  const uint64_t end = stream.Size();
  const uint64_t record_end = stream.Position() + *length;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(*length, field.size()));
  const size_t got = stream.Read(field.data(), n);
  if (got < n) {
    // Cut short by the end of the file: keep what arrived, terminated.
    field[got] = 0;
    field[field.size() - 1] = 0;
    stream.Seek(RecordsStart);
    return;
  }
  field[n == field.size() ? n - 1 : n] = 0;
  SeekOrWrap(stream, RecordsStart, end, record_end);
}

TaggedRecordReader::TaggedRecordReader(Bytes file, uint64_t RecordsStart) : file_(file) {
  const uint64_t end = file_.size();
  uint64_t pos = RecordsStart;
  for (;;) {
    if (pos > end || end - pos < kRecordHeaderSize) {
      ends_short_ = true;
      short_end_ = pos;
      break;
    }
    const uint16_t tag = read_u16le(file_, static_cast<size_t>(pos)).value_or(0);
    const uint32_t length = read_u32le(file_, static_cast<size_t>(pos) + 2).value_or(0);
    by_tag_.push_back(Key(tag, chain_.size()));
    chain_.push_back({pos, length});
    pos += kRecordHeaderSize + uint64_t{length};
    if (pos >= end) break;  // the walk wraps round behind this record
  }
  std::sort(by_tag_.begin(), by_tag_.end());
}

uint64_t TaggedRecordReader::Position() const {
  return current_ < chain_.size() ? chain_[current_].position : short_end_;
}

std::optional<size_t> TaggedRecordReader::Find(uint16_t tag) {
  // The walk meets the records from the current one to the chain's end first, and only
  // when the chain ends by wrapping round, those before it.
  const auto ahead = std::lower_bound(by_tag_.begin(), by_tag_.end(), Key(tag, current_));
  if (ahead != by_tag_.end() && *ahead >> 32 == tag) return static_cast<uint32_t>(*ahead);
  if (!ends_short_) {
    const auto first = std::lower_bound(by_tag_.begin(), by_tag_.end(), Key(tag, 0));
    if (first != by_tag_.end() && *first >> 32 == tag) return static_cast<uint32_t>(*first);
  }
  // Not found: a walk that stopped at the short end goes back to the first record; one
  // that came round stays where it began.
  if (ends_short_) current_ = 0;
  return std::nullopt;
}

void TaggedRecordReader::MoveBehind(size_t i) {
  // Behind the last record lies either the short end or, after a wrap, the first record.
  current_ = i + 1 < chain_.size() || ends_short_ ? i + 1 : 0;
}

uint32_t TaggedRecordReader::ReadValue(uint16_t tag, uint32_t fallback) {
  const std::optional<size_t> i = Find(tag);
  if (!i) return fallback;
  const Record& r = chain_[*i];
  if (r.length < 4) {
    MoveBehind(*i);
    return fallback;
  }
  const std::optional<uint32_t> value =
      read_u32le(file_, static_cast<size_t>(r.position + kRecordHeaderSize));
  if (!value) {
    current_ = 0;  // the file ends inside the value
    return fallback;
  }
  MoveBehind(*i);
  return *value;
}

void TaggedRecordReader::ReadString(uint16_t tag, MutableBytes field) {
  if (field.empty()) return;
  field[0] = 0;
  const std::optional<size_t> i = Find(tag);
  if (!i) return;
  const Record& r = chain_[*i];
  const uint64_t data = r.position + kRecordHeaderSize;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(r.length, field.size()));
  const size_t got = static_cast<size_t>(std::min<uint64_t>(n, file_.size() - data));
  if (got) std::memcpy(field.data(), file_.data() + data, got);
  if (got < n) {
    // Cut short by the end of the file: keep what arrived, terminated.
    field[got] = 0;
    field[field.size() - 1] = 0;
    current_ = 0;
    return;
  }
  field[n == field.size() ? n - 1 : n] = 0;
  MoveBehind(*i);
}

}  // namespace zi516
