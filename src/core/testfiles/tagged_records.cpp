#include "core/testfiles/tagged_records.h"

#include <algorithm>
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

}  // namespace zi516
