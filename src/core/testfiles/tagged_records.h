#pragma once
// The tagged records of RCF files: a 16-bit tag, a 32-bit data length and the data, all
// little-endian. Writers append at the stream's position; readers find a tag by walking
// the records circularly from the stream's position, wrapping to `RecordsStart` (the
// position of the first record) when the walk runs off the end.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/bytes.h"
#include "core/io/stream.h"

namespace zi516 {

// Writes tag, length 4 and `value`. True when the stream took all 10 bytes.
bool WriteTaggedValue(Stream& stream, uint16_t tag, uint32_t value);

// Writes tag, length n and the n bytes of `field` before its first zero (all of the field
// when it holds no zero). True when the stream took every byte.
bool WriteTaggedString(Stream& stream, uint16_t tag, Bytes field);

// The value of the first record tagged `tag` at or after the position (circularly), with
// the stream left behind that record. Returns `fallback` when no such record exists, when
// the file ends inside it, or when its length is below 4; a longer record gives its first
// 4 bytes. Whenever a walk runs off the end the stream goes back to `RecordsStart`.
uint32_t ReadTaggedValue(Stream& stream, uint64_t RecordsStart, uint16_t tag, uint32_t fallback);

// Copies the text of the first record tagged `tag` into `field` (capacity = field size,
// terminator included), always zero-terminated: a longer text is cut to capacity - 1
// bytes, a missing tag leaves the field empty (first byte zero), and when the file ends
// inside the record the bytes that could be read are kept. Nothing when `field` is empty.
void ReadTaggedString(Stream& stream, uint64_t RecordsStart, uint16_t tag, MutableBytes field);

// The same lookups over a whole file held in memory, for reading files: every lookup of
// the stream functions above walks the records, so a file of many small records and many
// missing tags costs lookups x records steps. The reader lists the chain of records from
// RecordsStart once and sorts it by tag, so a lookup is a binary search. Its results and
// the position it leaves are those of the stream functions run on the same bytes from
// RecordsStart, lookup after lookup.
class TaggedRecordReader {
 public:
  // `file` (not copied; it must outlive the reader) holds the records from RecordsStart
  // on; the bytes before it are not read.
  TaggedRecordReader(Bytes file, uint64_t RecordsStart);

  // As ReadTaggedValue and ReadTaggedString.
  uint32_t ReadValue(uint16_t tag, uint32_t fallback);
  void ReadString(uint16_t tag, MutableBytes field);

  // Where the stream would be now: the record boundary the next lookup starts from.
  uint64_t Position() const;

 private:
  struct Record {
    uint64_t position;  // of its header
    uint32_t length;    // of its data
  };
  // The chain index of the record tagged `tag` that the circular walk from the current
  // record meets first; when there is none, moves the current record as the walk would.
  std::optional<size_t> Find(uint16_t tag);
  // The current record becomes the one behind record `i` (the first after a wrap).
  void MoveBehind(size_t i);

  Bytes file_;
  std::vector<Record> chain_;  // every record whose header lies wholly in the file
  // Where the chain ends: true when fewer than 6 bytes follow the last record (a walk
  // stops there), false when the last record reaches the end (a walk wraps round).
  bool ends_short_ = false;
  uint64_t short_end_ = 0;  // the position of those bytes when ends_short_
  // Tag << 32 | chain index of every record, sorted: each tag's records in chain order.
  static uint64_t Key(uint16_t tag, size_t index) { return uint64_t{tag} << 32 | index; }
  std::vector<uint64_t> by_tag_;
  size_t current_ = 0;  // chain index of the current record; chain_.size() = short_end_
};

}  // namespace zi516
