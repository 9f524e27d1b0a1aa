/*
 * Holds a test file as a fixed byte array and reads or writes each field in place at its offset,
 * so bytes no accessor covers stay as received. FromBytes copies the first 9648 bytes of a payload
 * in. Header accessors use fixed offsets, and item accessors add ItemOffset(i) = 72 + 24 × i. Text
 * fields go through FieldText and SetFieldText.
 */
#include "core/testfiles/test_file_image.h"

#include <algorithm>
#include <cstring>

namespace zi516 {

namespace off = test_file_offsets;

// Stops at the first zero; a field with none yields all its bytes, e.g. all 11 bytes of a full
// Text5 field.
std::string FieldText(Bytes field) {
  const auto zero = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), zero);
}

bool SetFieldText(MutableBytes field, std::string_view text) {
  // A text must leave one byte for the terminator, so Text10 (51 bytes) takes at most 50
  // characters. A zero inside the text is refused because FieldText would stop reading there.
  if (text.size() >= field.size() || text.find('\0') != std::string_view::npos) return false;
  // Zeroing the whole field first clears the tail of any longer text stored before.
  std::fill(field.begin(), field.end(), uint8_t{0});
  // Skipped for an empty text, whose data pointer may be null, which memcpy does not accept even
  // for zero bytes.
  if (!text.empty()) std::memcpy(field.data(), text.data(), text.size());
  return true;
}

std::optional<TestFileImage> TestFileImage::FromBytes(Bytes payload) {
  // A longer payload is accepted, and its bytes past 9648 are ignored.
  if (payload.size() < kTestFileImageSize) return std::nullopt;
  TestFileImage image;
  std::memcpy(image.bytes_.data(), payload.data(), kTestFileImageSize);
  return image;
}

std::string TestFileImage::Text10() const {
  return FieldText(bytes().subspan(off::kText10, kText10Capacity));
}
bool TestFileImage::SetText10(std::string_view text) { return SetFieldText(Text10Field(), text); }
MutableBytes TestFileImage::Text10Field() { return bytes().subspan(off::kText10, kText10Capacity); }

// Header offsets are constants inside the image, so the checked helpers cannot fail here.
uint8_t TestFileImage::Byte12() const { return bytes_[off::kByte12]; }
void TestFileImage::SetByte12(uint8_t v) { bytes_[off::kByte12] = v; }
uint16_t TestFileImage::ItemCount() const { return read_u16le(bytes(), off::kItemCount).value_or(0); }
void TestFileImage::SetItemCount(uint16_t v) { write_u16le(bytes(), off::kItemCount, v); }
uint32_t TestFileImage::Long13() const { return read_u32le(bytes(), off::kLong13).value_or(0); }
void TestFileImage::SetLong13(uint32_t v) { write_u32le(bytes(), off::kLong13, v); }
uint16_t TestFileImage::Word14() const { return read_u16le(bytes(), off::kWord14).value_or(0); }
void TestFileImage::SetWord14(uint16_t v) { write_u16le(bytes(), off::kWord14, v); }

uint8_t TestFileImage::Byte0(size_t i) const {
  // The index is checked before ItemOffset is used. The last item, 398, starts at 72 + 24 × 398 =
  // 9624 and ends exactly at 9648, the end of bytes_.
  return i < kTestFileMaxItems ? bytes_[ItemOffset(i) + off::kByte0] : 0;
}
void TestFileImage::SetByte0(size_t i, uint8_t v) {
  if (i < kTestFileMaxItems) bytes_[ItemOffset(i) + off::kByte0] = v;
}
uint8_t TestFileImage::Byte1(size_t i) const {
  return i < kTestFileMaxItems ? bytes_[ItemOffset(i) + off::kByte1] : 0;
}
void TestFileImage::SetByte1(size_t i, uint8_t v) {
  if (i < kTestFileMaxItems) bytes_[ItemOffset(i) + off::kByte1] = v;
}
uint8_t TestFileImage::Byte2(size_t i) const {
  return i < kTestFileMaxItems ? bytes_[ItemOffset(i) + off::kByte2] : 0;
}
void TestFileImage::SetByte2(size_t i, uint8_t v) {
  if (i < kTestFileMaxItems) bytes_[ItemOffset(i) + off::kByte2] = v;
}
uint32_t TestFileImage::Long3(size_t i) const {
  return i < kTestFileMaxItems ? read_u32le(bytes(), ItemOffset(i) + off::kLong3).value_or(0) : 0;
}
void TestFileImage::SetLong3(size_t i, uint32_t v) {
  if (i < kTestFileMaxItems) write_u32le(bytes(), ItemOffset(i) + off::kLong3, v);
}
uint32_t TestFileImage::Long4(size_t i) const {
  return i < kTestFileMaxItems ? read_u32le(bytes(), ItemOffset(i) + off::kLong4).value_or(0) : 0;
}
void TestFileImage::SetLong4(size_t i, uint32_t v) {
  if (i < kTestFileMaxItems) write_u32le(bytes(), ItemOffset(i) + off::kLong4, v);
}
std::string TestFileImage::Text5(size_t i) const {
  if (i >= kTestFileMaxItems) return {};
  // Text5 spans item bytes 13 to 23, which is the end of the 24-byte item.
  return FieldText(bytes().subspan(ItemOffset(i) + off::kText5, kText5Capacity));
}
bool TestFileImage::SetText5(size_t i, std::string_view text) {
  if (i >= kTestFileMaxItems) return false;
  return SetFieldText(Text5Field(i), text);
}
MutableBytes TestFileImage::Text5Field(size_t i) {
  // An out-of-range index gives an empty span, so a caller writing through it changes nothing.
  if (i >= kTestFileMaxItems) return {};
  return bytes().subspan(ItemOffset(i) + off::kText5, kText5Capacity);
}

}  // namespace zi516
