#pragma once
// Windows bitmap files as the program's resources hold them: 24 bits per pixel, a 54-byte
// header (file header and BITMAPINFOHEADER), rows bottom-up, each padded to 4 bytes.
#include <QByteArray>
#include <QImage>

namespace zi516::art {

// The file bytes of `image` (any format; alpha is dropped). Size: 54 + rows × padded row.
QByteArray Bmp24(const QImage& image);

}  // namespace zi516::art
