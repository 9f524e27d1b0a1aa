#pragma once
// TestFileImage: the fixed 9648-byte block in which the instrument and the program exchange
// a test file. It is kept as the bytes themselves, with typed little-endian accessors at
// fixed offsets, so that the uncarried bytes travel to the instrument untouched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/bytes.h"

namespace zi516 {

inline constexpr size_t kTestFileImageSize = 9648;
inline constexpr size_t kTestFileHeaderSize = 72;
inline constexpr size_t kTestFileItemSize = 24;
inline constexpr uint16_t kTestFileMaxItems = 399;
// Field widths of the two texts, terminating zero included.
inline constexpr size_t kText10Capacity = 51;
inline constexpr size_t kText5Capacity = 11;

// Offsets of the header fields, and of the item fields within one item.
namespace test_file_offsets {
inline constexpr size_t kText10 = 0;
inline constexpr size_t kByte12 = 51;
inline constexpr size_t kItemCount = 52;
inline constexpr size_t kLong13 = 56;
inline constexpr size_t kWord14 = 62;
inline constexpr size_t kByte0 = 0;
inline constexpr size_t kByte1 = 1;
inline constexpr size_t kLong3 = 4;
inline constexpr size_t kLong4 = 8;
inline constexpr size_t kByte2 = 12;
inline constexpr size_t kText5 = 13;
}  // namespace test_file_offsets

static_assert(kTestFileHeaderSize + kTestFileMaxItems * kTestFileItemSize == kTestFileImageSize);

class TestFileImage {
 public:
  // All bytes zero.
  TestFileImage() { bytes_.fill(0); }

  // The image held in the first 9648 bytes of `payload`; nullopt when it is shorter.
  static std::optional<TestFileImage> FromBytes(Bytes payload);

  Bytes bytes() const { return bytes_; }
  MutableBytes bytes() { return bytes_; }

  // Texts: the bytes up to the field's first zero (all of the field when it holds none).
  // Setters store the text and zero the rest of the field; they return false and change
  // nothing when the text holds a zero byte or does not leave room for the terminator.
  std::string Text10() const;
  bool SetText10(std::string_view text);
  MutableBytes Text10Field();

  uint8_t Byte12() const;
  void SetByte12(uint8_t v);
  // As stored; may exceed kTestFileMaxItems in an image received from elsewhere.
  uint16_t ItemCount() const;
  void SetItemCount(uint16_t v);
  uint32_t Long13() const;
  void SetLong13(uint32_t v);
  uint16_t Word14() const;
  void SetWord14(uint16_t v);

  // Item fields, i from 0 to kTestFileMaxItems - 1. For i beyond that the getters return
  // 0 (an empty text, an empty field) and the setters change nothing (false for texts).
  uint8_t Byte0(size_t i) const;
  void SetByte0(size_t i, uint8_t v);
  uint8_t Byte1(size_t i) const;
  void SetByte1(size_t i, uint8_t v);
  uint8_t Byte2(size_t i) const;
  void SetByte2(size_t i, uint8_t v);
  uint32_t Long3(size_t i) const;
  void SetLong3(size_t i, uint32_t v);
  uint32_t Long4(size_t i) const;
  void SetLong4(size_t i, uint32_t v);
  std::string Text5(size_t i) const;
  bool SetText5(size_t i, std::string_view text);
  MutableBytes Text5Field(size_t i);

  bool operator==(const TestFileImage&) const = default;

 private:
  static size_t ItemOffset(size_t i) { return kTestFileHeaderSize + kTestFileItemSize * i; }
  std::array<uint8_t, kTestFileImageSize> bytes_;
};

// The text in `field` up to its first zero, or the whole field when it holds no zero.
std::string FieldText(Bytes field);
// Stores `text` in `field` and zeroes the rest; false (field unchanged) when the text holds
// a zero byte or is not shorter than the field.
bool SetFieldText(MutableBytes field, std::string_view text);

}  // namespace zi516
