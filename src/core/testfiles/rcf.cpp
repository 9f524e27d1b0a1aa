#include "core/testfiles/rcf.h"

#include <algorithm>
#include <vector>

#include "core/testfiles/tagged_records.h"

namespace zi516 {
namespace {

uint16_t ItemTag(size_t i, unsigned digit) {
  return static_cast<uint16_t>(rcf_tags::kItemBase + 10 * i + digit);
}

}  // namespace

const char* RcfResultName(RcfResult result) {
  switch (result) {
    case RcfResult::Ok:
      return "ok";
    case RcfResult::UnknownFormat:
      return "unknown-format";
    case RcfResult::WrongVersion:
      return "wrong-version";
    case RcfResult::CannotOpen:
      return "cannot-open";
    case RcfResult::ReadFailed:
      return "read-failed";
    case RcfResult::CannotCreate:
      return "cannot-create";
    case RcfResult::WriteFailed:
      return "write-failed";
  }
  return "?";
}

RcfResult ReadRcf(Stream& stream, TestFileImage& image) {
  // Signature and version first: a large file of another kind is refused at once.
  constexpr size_t kHead = kRcfSignature.size() + 4;
  std::vector<uint8_t> file;
  if (!ReadAtMost(stream, file, kHead)) return RcfResult::ReadFailed;
  if (file.size() < kRcfSignature.size() ||
      !std::equal(kRcfSignature.begin(), kRcfSignature.end(), file.begin())) {
    return RcfResult::UnknownFormat;
  }
  if (file.size() < kHead || read_u32le(Bytes(file), kRcfSignature.size()) != kRcfVersion) {
    return RcfResult::WrongVersion;
  }
  // Then the records, whole in memory: a pipe has no size and cannot seek, and the walks
  // of the lookups would cost a seek per record on a file. One byte more than allowed
  // tells a file that is too large where the size is unknown.
  const uint64_t size = stream.Size(), position = stream.Position();
  if (size > position && size - position > kRcfMaxRecordBytes) return RcfResult::UnknownFormat;
  if (!ReadAtMost(stream, file, kRcfMaxRecordBytes + 1)) return RcfResult::ReadFailed;
  if (file.size() - kHead > kRcfMaxRecordBytes) return RcfResult::UnknownFormat;
  const Bytes bytes(file);

  TestFileImage read;
  TaggedRecordReader records(bytes, kRcfSignature.size() + 4);
  records.ReadString(rcf_tags::kText10, read.Text10Field());
  read.SetByte12(static_cast<uint8_t>(records.ReadValue(rcf_tags::kByte12, 1)));
  read.SetLong13(records.ReadValue(rcf_tags::kLong13, 0));
  read.SetWord14(static_cast<uint16_t>(records.ReadValue(rcf_tags::kWord14, 0)));
  // The image holds 399 items; a larger count in a file must not lead past them.
  const auto declared = static_cast<uint16_t>(records.ReadValue(rcf_tags::kItemCount, 0));
  const uint16_t count = std::min(declared, kTestFileMaxItems);
  read.SetItemCount(count);

  for (size_t i = 0; i < count; ++i) {
    read.SetByte0(i, static_cast<uint8_t>(records.ReadValue(ItemTag(i, 0), 0)));
    read.SetByte1(i, static_cast<uint8_t>(records.ReadValue(ItemTag(i, 1), 0)));
    read.SetByte2(i, static_cast<uint8_t>(records.ReadValue(ItemTag(i, 2), 0)));
    read.SetLong3(i, records.ReadValue(ItemTag(i, 3), 0));
    read.SetLong4(i, records.ReadValue(ItemTag(i, 4), 0));
    records.ReadString(ItemTag(i, 5), read.Text5Field(i));
  }
  image = read;
  return RcfResult::Ok;
}

RcfResult WriteRcf(Stream& stream, const TestFileImage& image) {
  // The texts are measured on a copy, so that a field without a zero stops at its width.
  TestFileImage copy = image;
  const uint16_t count = std::min(image.ItemCount(), kTestFileMaxItems);
  uint8_t version[4];
  write_u32le(version, 0, kRcfVersion);
  bool ok = stream.Write(kRcfSignature.data(), kRcfSignature.size()) == kRcfSignature.size() &&
            stream.Write(version, sizeof version) == sizeof version &&
            WriteTaggedString(stream, rcf_tags::kText10, copy.Text10Field()) &&
            WriteTaggedValue(stream, rcf_tags::kByte12, image.Byte12()) &&
            WriteTaggedValue(stream, rcf_tags::kLong13, image.Long13()) &&
            WriteTaggedValue(stream, rcf_tags::kWord14, image.Word14()) &&
            WriteTaggedValue(stream, rcf_tags::kItemCount, count);
  for (size_t i = 0; ok && i < count; ++i) {
    ok = WriteTaggedValue(stream, ItemTag(i, 0), image.Byte0(i)) &&
         WriteTaggedValue(stream, ItemTag(i, 1), image.Byte1(i)) &&
         WriteTaggedValue(stream, ItemTag(i, 2), image.Byte2(i)) &&
         WriteTaggedValue(stream, ItemTag(i, 3), image.Long3(i)) &&
         WriteTaggedValue(stream, ItemTag(i, 4), image.Long4(i)) &&
         WriteTaggedString(stream, ItemTag(i, 5), copy.Text5Field(i));
  }
  return ok ? RcfResult::Ok : RcfResult::WriteFailed;
}

RcfResult LoadRcfFile(const std::string& path, TestFileImage& image) {
  auto file = FileStream::Open(path, FileStream::Mode::Read);
  if (!file) return RcfResult::CannotOpen;
  return ReadRcf(*file, image);
}

RcfResult SaveRcfFile(const std::string& path, const TestFileImage& image) {
  // Build the whole file first: a sink that fails then leaves no half-written records
  // behind an error we could not report.
  MemoryStream memory;
  if (WriteRcf(memory, image) != RcfResult::Ok) return RcfResult::WriteFailed;
  auto file = FileStream::Open(path, FileStream::Mode::Create);
  if (!file) return RcfResult::CannotCreate;
  const std::vector<uint8_t>& data = memory.Data();
  const bool written = file->Write(data.data(), data.size()) == data.size();
  return file->Close() && written ? RcfResult::Ok : RcfResult::WriteFailed;
}

}  // namespace zi516
