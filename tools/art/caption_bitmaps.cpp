// The caption bar's two bitmaps: the green background strip and the bar's right end with
// its three button faces.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "art.h"

namespace zi516::art {
namespace {

// The bar's background, drawn over the full height of `rect`.
void PaintBackground(QPainter& p, const QRect& rect) {
  QLinearGradient g(0, 0, 0, kBarHeight);
  g.setColorAt(0.0, QColor(62, 168, 72));
  g.setColorAt(0.45, QColor(24, 140, 40));
  g.setColorAt(1.0, QColor(0, 104, 16));
  p.fillRect(rect, g);
  p.fillRect(QRect(rect.left(), 0, rect.width(), 1), QColor(128, 206, 132));  // light upper edge
  p.fillRect(QRect(rect.left(), kBarHeight - 1, rect.width(), 1), QColor(0, 72, 8));
}

enum class Face { Minimise, Maximise, Close };

// One raised face, 20 × 16, with its symbol in white.
void PaintFace(QPainter& p, int left, Face face) {
  const QRect r(left, 2, 20, 16);
  const bool close = face == Face::Close;
  QLinearGradient g(0, r.top(), 0, r.bottom());
  g.setColorAt(0.0, close ? QColor(236, 120, 104) : QColor(112, 198, 118));
  g.setColorAt(1.0, close ? QColor(190, 40, 28) : QColor(30, 130, 44));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(r, g);
  // Raised: light upper and left edges, dark lower and right edges.
  const QColor light = close ? QColor(255, 196, 186) : QColor(196, 236, 198);
  const QColor dark = close ? QColor(110, 16, 10) : QColor(0, 70, 10);
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);

  const QColor white(255, 255, 255);
  switch (face) {
    case Face::Minimise:
      p.fillRect(QRect(left + 6, 12, 8, 2), white);
      break;
    case Face::Maximise:
      p.fillRect(QRect(left + 5, 5, 10, 2), white);  // thick top like a window's title
      p.fillRect(QRect(left + 5, 5, 1, 9), white);
      p.fillRect(QRect(left + 14, 5, 1, 9), white);
      p.fillRect(QRect(left + 5, 13, 10, 1), white);
      break;
    case Face::Close: {
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(white, 2.0, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(left + 6, 6), QPointF(left + 14, 14));
      p.drawLine(QPointF(left + 14, 6), QPointF(left + 6, 14));
      break;
    }
  }
}

}  // namespace

QImage CaptionStrip() {
  QImage image(kStripWidth, kBarHeight, QImage::Format_RGB32);
  QPainter p(&image);
  PaintBackground(p, image.rect());
  return image;
}

QImage CaptionEnd() {
  QImage image(kBarEndWidth, kBarHeight, QImage::Format_RGB32);
  QPainter p(&image);
  PaintBackground(p, image.rect());
  PaintFace(p, 19, Face::Minimise);
  PaintFace(p, 43, Face::Maximise);
  PaintFace(p, 67, Face::Close);
  return image;
}

}  // namespace zi516::art
