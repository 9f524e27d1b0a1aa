/*
 * Checks the byte layout of the fixed-size test file image. Each parameterised case applies one
 * setter to a zeroed image and compares every byte with a zero buffer that holds only the expected
 * little-endian bytes at the expected offset. The other tests read a patterned buffer through the
 * getters, check the length rule of FromBytes, and check how text fields are refused, padded and
 * ended.
 */
#include "core/testfiles/test_file_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zi516 {
namespace {

// `set` applies one setter; `bytes` is what it must write at `offset`, and every other byte must
// stay zero. An empty `bytes` means the image must remain all zero.
struct FieldCase {
  const char* name;
  std::function<void(TestFileImage&)> set;
  size_t offset;
  std::vector<uint8_t> bytes;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class ImageLayoutTest : public ::testing::TestWithParam<FieldCase> {};

// Each setter touches exactly its own bytes, little-endian, at its fixed offset.
TEST_P(ImageLayoutTest, SetterWritesOnlyItsBytes) {
  const FieldCase& c = GetParam();
  TestFileImage image;
  c.set(image);
  std::vector<uint8_t> want(kTestFileImageSize, 0);
  // The expected image: all zero except the case's bytes at its offset.
  std::copy(c.bytes.begin(), c.bytes.end(), want.begin() + static_cast<long>(c.offset));
  for (size_t i = 0; i < kTestFileImageSize; ++i) ASSERT_EQ(image.bytes()[i], want[i]) << "offset " << i;
}

// Start offset of item `i`; for example, Long3 of the third item is at Item(2) + 4.
constexpr size_t Item(size_t i) { return kTestFileHeaderSize + kTestFileItemSize * i; }

INSTANTIATE_TEST_SUITE_P(
    Fields, ImageLayoutTest,
    ::testing::Values(
        FieldCase{"Text10", [](TestFileImage& m) { m.SetText10("AB"); }, 0, {'A', 'B'}},
        FieldCase{"Byte12", [](TestFileImage& m) { m.SetByte12(0x9C); }, 51, {0x9C}},
        FieldCase{"ItemCount", [](TestFileImage& m) { m.SetItemCount(0x0102); }, 52, {0x02, 0x01}},
        FieldCase{"Long13", [](TestFileImage& m) { m.SetLong13(0x11223344); }, 56, {0x44, 0x33, 0x22, 0x11}},
        FieldCase{"Word14", [](TestFileImage& m) { m.SetWord14(0xA1B2); }, 62, {0xB2, 0xA1}},
        FieldCase{"Byte0", [](TestFileImage& m) { m.SetByte0(0, 0x7E); }, Item(0), {0x7E}},
        FieldCase{"Byte1", [](TestFileImage& m) { m.SetByte1(1, 0x7F); }, Item(1) + 1, {0x7F}},
        FieldCase{"Long3",
                  [](TestFileImage& m) { m.SetLong3(2, 0xCAFEBABE); },
                  Item(2) + 4,
                  {0xBE, 0xBA, 0xFE, 0xCA}},
        FieldCase{
            "Long4", [](TestFileImage& m) { m.SetLong4(3, 0x01000080); }, Item(3) + 8, {0x80, 0, 0, 0x01}},
        FieldCase{"Byte2", [](TestFileImage& m) { m.SetByte2(4, 0x42); }, Item(4) + 12, {0x42}},
        FieldCase{"Text5", [](TestFileImage& m) { m.SetText5(5, "xyz"); }, Item(5) + 13, {'x', 'y', 'z'}},
        FieldCase{"LastItemText5",
                  [](TestFileImage& m) { m.SetText5(398, "0123456789"); },
                  9637,
                  {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
        FieldCase{"BeyondLastItem",
                  [](TestFileImage& m) {
                    // Index 399 and above are past the last item, so each setter must change
                    // nothing and the image stays all zero. SetText5 reports false, and Text5Field
                    // gives an empty span.
                    m.SetByte0(399, 1);
                    m.SetLong3(399, 1);
                    m.SetLong4(1000, 1);
                    EXPECT_FALSE(m.SetText5(399, "a"));
                    EXPECT_TRUE(m.Text5Field(399).empty());
                  },
                  0,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TestFileImage, GettersReadTheSameOffsets) {
  std::vector<uint8_t> raw(kTestFileImageSize, 0);
  // The pattern i*7+3 (mod 256) makes neighbouring bytes differ, so a getter reading one offset
  // off fails; for example, raw[51] is 360 & 0xFF = 104.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + 3);
  // Without these zeros both texts would run to the end of their fields; with them Text10 is 50
  // characters and the last Text5 is 10.
  raw[50] = 0;              // Text10 terminator
  raw[Item(398) + 23] = 0;  // last Text5 terminator
  auto image = TestFileImage::FromBytes(raw);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Byte12(), raw[51]);
  EXPECT_EQ(image->ItemCount(), raw[52] | raw[53] << 8);
  // The top byte is widened first, because raw[59] << 24 in int can overflow for values of 0x80
  // and up.
  EXPECT_EQ(image->Long13(), raw[56] | raw[57] << 8 | raw[58] << 16 | uint32_t(raw[59]) << 24);
  EXPECT_EQ(image->Word14(), raw[62] | raw[63] << 8);
  EXPECT_EQ(image->Byte2(398), raw[Item(398) + 12]);
  EXPECT_EQ(image->Long4(398), raw[Item(398) + 8] | raw[Item(398) + 9] << 8 | raw[Item(398) + 10] << 16 |
                                   uint32_t(raw[Item(398) + 11]) << 24);
  EXPECT_EQ(image->Text10().size(), 50u);
  EXPECT_EQ(image->Text5(398).size(), 10u);
  EXPECT_EQ(image->Byte0(399), 0) << "beyond the last item reads as zero";
}

// Bytes beyond the image size are ignored, but one byte short is refused.
TEST(TestFileImage, FromBytesTakesTheFirst9648BytesOnly) {
  std::vector<uint8_t> raw(kTestFileImageSize + 4, 0x11);
  EXPECT_TRUE(TestFileImage::FromBytes(raw).has_value());
  raw.resize(kTestFileImageSize - 1);
  EXPECT_FALSE(TestFileImage::FromBytes(raw).has_value());
}

TEST(TestFileImage, TextSettersRefuseWhatDoesNotFit) {
  TestFileImage image;
  ASSERT_TRUE(image.SetText10(std::string(50, 'a')));
  EXPECT_FALSE(image.SetText10(std::string(51, 'b')));
  EXPECT_EQ(image.Text10(), std::string(50, 'a')) << "a refused text must leave the field alone";
  // A text with an embedded zero is refused, since it could not be read back whole.
  EXPECT_FALSE(image.SetText10(std::string("a\0b", 3)));
  ASSERT_TRUE(image.SetText10("short"));
  EXPECT_EQ(image.Text10(), "short");
  // "short" plus its terminator fill bytes 0-5; byte 6 held an 'a' of the old text, and it must
  // now be zero.
  EXPECT_EQ(image.bytes()[6], 0) << "the old, longer text must not show through";
  EXPECT_TRUE(image.SetText5(0, std::string(10, 'x')));
  EXPECT_FALSE(image.SetText5(0, std::string(11, 'x')));
}

TEST(TestFileImage, TextWithoutZeroSpansTheWholeField) {
  TestFileImage image;
  auto field = image.Text5Field(0);
  std::fill(field.begin(), field.end(), uint8_t{'q'});
  // With no zero in the field, Text5(0) ends at the field's own end (11 bytes), not at the 'A'
  // bytes written for item 1.
  image.SetLong3(1, 0x41414141);  // bytes right behind must not leak into the text
  EXPECT_EQ(image.Text5(0), std::string(11, 'q'));
}

}  // namespace
}  // namespace zi516
