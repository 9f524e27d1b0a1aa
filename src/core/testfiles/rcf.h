#pragma once
// RCF files: the signature, the format version and one tagged record for each field of a
// TestFileImage that the format carries, in the order in which the reader asks for them.
#include <array>
#include <cstdint>
#include <string>

#include "core/io/stream.h"
#include "core/testfiles/test_file_image.h"

namespace zi516 {

// The 16 signature characters and their terminating zero.
inline constexpr std::array<uint8_t, 17> kRcfSignature = {'Z', 'I', '-', '5', '1', '6', ' ', 'T', 'e',
                                                          's', 't', ' ', 'F', 'i', 'l', 'e', 0};
inline constexpr uint32_t kRcfVersion = 200;
// The most bytes of records (behind the signature and the version) a file may hold. The
// program writes at most about 27 KB; a file with far more is no test file, and reading it
// whole could take all the memory there is.
inline constexpr size_t kRcfMaxRecordBytes = 1024 * 1024;

// Tags of the header fields; an item field's tag is kRcfItemTagBase + 10 * i + its digit.
namespace rcf_tags {
inline constexpr uint16_t kText10 = 10;
inline constexpr uint16_t kByte12 = 12;
inline constexpr uint16_t kLong13 = 13;
inline constexpr uint16_t kWord14 = 14;
inline constexpr uint16_t kItemCount = 15;
inline constexpr uint16_t kItemBase = 100;
}  // namespace rcf_tags

enum class RcfResult {
  Ok,
  UnknownFormat,  // the first 17 bytes are not the signature, or the records are too many
                  // bytes to be a test file (more than kRcfMaxRecordBytes)
  WrongVersion,   // the version is not 200, or the file ends before it
  CannotOpen,     // the file cannot be opened for reading
  ReadFailed,     // the file could not be read to its end (an I/O error)
  CannotCreate,   // the file cannot be created
  WriteFailed,    // the file was created but not every byte reached it
};

// A short English name of the result ("ok", "unknown-format", ...), for logs and tests.
const char* RcfResultName(RcfResult result);

// Reads an RCF file from the stream's position into `image`. The signature and the version
// are checked on the first 21 bytes before anything else is read; then the records are
// read to the end of the stream (a pipe too), at most kRcfMaxRecordBytes of them, and a
// stream that is known to hold more is refused without reading them. ReadFailed on a read
// error. Ok: `image` is a new image
// whose carried fields come from the file (missing tags take their defaults) and whose
// other bytes are zero. ItemCount holds the file's value cut to 16 bits and then to at
// most 399; no item beyond 399 is read. Any other result: `image` unchanged. The records
// are searched as ReadTaggedValue and ReadTaggedString would, through TaggedRecordReader.
RcfResult ReadRcf(Stream& stream, TestFileImage& image);

// Writes `image` as an RCF file at the stream's position: the signature, the version and
// the records of the header and of the first min(ItemCount, 399) items, with ItemCount
// written as that same number. Ok, or WriteFailed when the stream refused a byte.
RcfResult WriteRcf(Stream& stream, const TestFileImage& image);

// ReadRcf on the file at `path` (which may be a pipe); CannotOpen when it cannot be opened
// for reading.
RcfResult LoadRcfFile(const std::string& path, TestFileImage& image);

// Creates (or replaces) the file at `path` with `image` as an RCF file. CannotCreate when
// the file cannot be created (nothing is written); WriteFailed when not every byte
// reached it; otherwise Ok.
RcfResult SaveRcfFile(const std::string& path, const TestFileImage& image);

}  // namespace zi516
