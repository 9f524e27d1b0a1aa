/*
 * Paints the menu glyphs into 16 × 16 transparent premultiplied ARGB images. DrawGlyph rejects
 * indexes outside 0 … kGlyphCount − 1, then sends each named index to its own painting helper and
 * every other index to Generic. MakeImageList calls it in index order, so a glyph's place in the
 * list is its index. Coordinates are pixels on the 16-pixel canvas; many sit on .5 so that 1-pixel
 * pens fall on whole pixels.
 */
#include "app/shell/glyphs.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace zi516 {

namespace {

void Star(QPainter& p) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    // Even points lie on the outer radius and odd points on the inner one; 36° steps from −90° put
    // point 0 at the top, (8, 0.8).
    const double radius = (i % 2 == 0) ? 7.5 : 3.2;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    // The centre sits at 8.3, so the lowest points reach y ≈ 8.3 + 7.5·sin 54° ≈ 14.4, inside the
    // canvas.
    star << QPointF(8 + radius * std::cos(angle), 8.3 + radius * std::sin(angle));
  }
  p.setPen(QPen(QColor(176, 112, 0), 1));
  p.setBrush(QColor(255, 208, 32));
  p.drawPolygon(star);
}

void OpenFolder(QPainter& p) {
  p.setPen(QPen(QColor(150, 110, 20), 1));
  // Back of the folder with its tab.
  p.setBrush(QColor(230, 180, 60));
  p.drawPolygon(QPolygonF({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}}));
  // Paper sticking out.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 5.5, 8, 5));
  // The open front flap, tilted.
  p.setBrush(QColor(252, 214, 100));
  p.drawPolygon(QPolygonF({{1, 13}, {4, 8}, {15, 8}, {12, 13}}));
}

void Door(QPainter& p) {
  // Frame, then the door standing open towards the viewer.
  p.setPen(QPen(QColor(90, 60, 30), 1));
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(QRectF(4.5, 1.5, 8, 13));
  p.setBrush(QColor(170, 110, 50));
  // The door hangs from the frame's left edge and widens to 15.5 at the bottom, so it seems to
  // swing towards the viewer.
  p.drawPolygon(QPolygonF({{4.5, 1.5}, {9.5, 3}, {9.5, 15.5}, {4.5, 14.5}}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 220, 80));
  p.drawEllipse(QPointF(8.2, 9), 0.9, 0.9);
  // Arrow leaving through the door.
  p.setPen(QPen(QColor(200, 30, 30), 1.5));
  p.drawLine(QPointF(11, 8), QPointF(15, 8));
  p.drawLine(QPointF(13, 6), QPointF(15, 8));
  p.drawLine(QPointF(13, 10), QPointF(15, 8));
}

void Tools(QPainter& p) {
  // Each DrawGlyph call makes a new painter, so antialiasing applies to this glyph alone.
  p.setRenderHint(QPainter::Antialiasing);
  // Screwdriver: handle and shaft along one diagonal.
  p.setPen(QPen(QColor(120, 120, 130), 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(3, 13), QPointF(9, 7));
  p.setPen(QPen(QColor(210, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9.5, 6.5), QPointF(13.5, 2.5));
  // Spanner along the other diagonal, with an open jaw.
  p.setPen(QPen(QColor(90, 100, 120), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 4), QPointF(12.5, 12.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 100, 120));
  p.drawEllipse(QPointF(3.5, 3.5), 3, 3);
  p.setBrush(Qt::transparent);
  // Clear mode erases the pixels under the rectangle whatever the brush is, cutting the jaw out of
  // the disc to transparency.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.drawRect(QRectF(0, 2.5, 3.5, 2));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Book(QPainter& p) {
  p.setPen(QPen(QColor(20, 50, 120), 1));
  p.setBrush(QColor(50, 100, 200));
  p.drawRect(QRectF(2.5, 1.5, 11, 13));
  // Pages at the fore-edge, spine at the left.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(11.5, 2.5, 2, 11));
  p.setPen(QPen(QColor(20, 50, 120), 2));
  // A 2-pixel pen centred at 3.5 covers x 2.5 … 4.5, over the cover's left edge.
  p.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 14.5));
  // Title label.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 220, 80));
  p.drawRect(QRectF(5.5, 4, 4.5, 2));
}

void TrayArrow(QPainter& p) {
  // Tray.
  p.setPen(QPen(QColor(60, 60, 70), 1));
  p.setBrush(QColor(190, 195, 205));
  // The top edge dips to y 12 between x 5.5 and 10.5, the opening the arrow's tip reaches at y
  // 10.5.
  p.drawPolygon(QPolygonF({{1.5, 10.5}, {4.5, 10.5}, {5.5, 12}, {10.5, 12}, {11.5, 10.5}, {14.5, 10.5},
                           {14.5, 14.5}, {1.5, 14.5}}));
  // Arrow down into it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 150, 50));
  p.drawPolygon(QPolygonF({{6.5, 1}, {9.5, 1}, {9.5, 6}, {12, 6}, {8, 10.5}, {4, 6}, {6.5, 6}}));
}

// Glyphs the menu does not use: one of four shapes in one of many hues, so that each
// index looks different.
void Generic(QPainter& p, int index) {
  // 47 shares no factor with 360, so no two indexes below 360 get the same hue: index 0 gives hue
  // 0, a circle; index 1 gives hue 47, a square.
  const QColor fill = QColor::fromHsv((index * 47) % 360, 170, 210);
  // The outline is the fill darkened by 170%.
  p.setPen(QPen(fill.darker(170), 1));
  p.setBrush(fill);
  switch (index % 4) {
    case 0: p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
    case 1: p.drawRect(QRectF(2.5, 2.5, 11, 11)); break;
    case 2: p.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 14.5}, {1.5, 14.5}})); break;
    default: p.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}})); break;
  }
}

}  // namespace

QPixmap DrawGlyph(int index) {
  // Both bounds are checked, so an index of −1 or 39 gives a null pixmap rather than a Generic
  // picture.
  if (index < 0 || index >= kGlyphCount) {
    return {};
  }
  QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  switch (index) {
    case kGlyphStar: Star(p); break;
    case kGlyphOpenFolder: OpenFolder(p); break;
    case kGlyphDoor: Door(p); break;
    case kGlyphTools: Tools(p); break;
    case kGlyphBook: Book(p); break;
    case kGlyphTrayArrow: TrayArrow(p); break;
    default: Generic(p, index); break;
  }
  // Painting is ended before the image is converted, so the converted image holds every stroke.
  p.end();
  return QPixmap::fromImage(image);
}

QList<QPixmap> MakeImageList() {
  QList<QPixmap> list;
  for (int i = 0; i < kGlyphCount; ++i) {
    list.append(DrawGlyph(i));
  }
  return list;
}

}  // namespace zi516
