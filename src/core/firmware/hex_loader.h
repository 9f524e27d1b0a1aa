#pragma once
// Loader for the strict Intel HEX subset the firmware release uses: upper-case digits,
// data records (00) and extended linear address records (04); a record with a zero byte
// count ends the text. Lines end at LF, CR or CR LF.
#include <cstdint>

#include "core/firmware/firmware_layout.h"
#include "core/io/stream.h"

namespace zi516 {

// Bytes of one record the loader holds: count, address (2), type, up to 251 data bytes,
// checksum.
inline constexpr uint32_t kHexRecordBufferSize = 256;
inline constexpr uint32_t kHexMaxRecordCount = kHexRecordBufferSize - 5;

// Data bytes a load skipped because their offset was not below the buffer's size (in the
// flash variant this includes addresses below kFlashBase, which wrap round). The program
// skips them silently; the release tool refuses a release that has any.
struct HexSkippedData {
  uint32_t count = 0;          // bytes skipped
  uint32_t first_address = 0;  // linear address of the first byte skipped
};

// Loads the HEX text in `stream` (read from position 0) into `buffer`, a data byte going
// to offset (linear address - kFlashBase) in unsigned 32-bit arithmetic; bytes whose
// offset is not below `size` are skipped (and counted in `skipped`, when given). Returns
// the highest offset stored plus 1 (1 when nothing was stored) once a zero-count record is
// reached. Returns 0 when the text is rejected: a line not starting with ':', a character
// that is not an upper-case hex digit, an odd number of digits, more digits than a record
// can hold, a count above 251, fewer bytes than the count needs, a checksum that does not
// sum to 0, a text that ends without a zero-count record, or a stream that cannot be
// sought to 0 or read to its end (an I/O error). The buffer is never cleared; bytes stored
// before a rejected line stay stored.
uint32_t LoadHexFlashImage(uint8_t* buffer, uint32_t size, Stream& stream, HexSkippedData* skipped = nullptr);

// As LoadHexFlashImage, with offset = linear address (for the information block).
uint32_t LoadHexInfoBlock(uint8_t* buffer, uint32_t size, Stream& stream, HexSkippedData* skipped = nullptr);

}  // namespace zi516
