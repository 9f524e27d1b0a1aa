#pragma once
// The tagged records of RCF files: a 16-bit tag, a 32-bit data length and the data, all
// little-endian. Writers append at the stream's position; readers find a tag by walking
// the records circularly from the stream's position, wrapping to `RecordsStart` (the
// position of the first record) when the walk runs off the end.
#include <cstdint>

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

}  // namespace zi516
