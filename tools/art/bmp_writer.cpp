/*
 * Converts any image to Format_RGB32, then builds a Windows 24-bit bitmap in a zero-filled buffer.
 * PutU16 and PutU32 write little-endian header fields at fixed offsets, and the fields left
 * unwritten, such as compression, stay zero. Pixel rows are then copied bottom-up as
 * blue-green-red triplets.
 */
#include "bmp_writer.h"

#include <cstdint>

namespace zi516::art {
namespace {

void PutU16(QByteArray& out, int offset, uint16_t v) {
  out[offset] = char(v & 0xFF);
  out[offset + 1] = char(v >> 8);
}

void PutU32(QByteArray& out, int offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[offset + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray Bmp24(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int width = image.width();
  const int height = image.height();
  // Each row is padded up to a multiple of 4 bytes: width 489 gives 1467, rounded to 1468; 14
  // gives 42, rounded to 44; 92 gives exactly 276. The padding bytes stay zero from the initial
  // fill.
  const int rowBytes = (width * 3 + 3) & ~3;
  constexpr int kHeaderBytes = 54;
  QByteArray out(kHeaderBytes + rowBytes * height, '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, uint32_t(out.size()));
  PutU32(out, 10, kHeaderBytes);
  PutU32(out, 14, 40);  // BITMAPINFOHEADER
  PutU32(out, 18, uint32_t(width));
  PutU32(out, 22, uint32_t(height));  // positive: bottom-up
  PutU16(out, 26, 1);                 // planes
  PutU16(out, 28, 24);                // bits per pixel
  PutU32(out, 34, uint32_t(rowBytes * height));
  PutU32(out, 38, 3780);  // 96 dpi in pixels per metre
  PutU32(out, 42, 3780);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // Image row y goes to file row height − 1 − y, because a positive height means bottom-up.
    char* row = out.data() + kHeaderBytes + (height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = char(qBlue(line[x]));
      row[3 * x + 1] = char(qGreen(line[x]));
      row[3 * x + 2] = char(qRed(line[x]));
    }
  }
  return out;
}

}  // namespace zi516::art
