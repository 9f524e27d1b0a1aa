#include "app/ui/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zi516 {

const QList<int> &ProgramIconSizes() {
  static const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  return sizes;
}

QImage DrawProgramIcon(int size) {
  if (size < 16) {
    return DrawProgramIcon(16).scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 64-unit grid; the pen widths grow a little slower than the picture so the
  // outlines stay visible at 16 px.
  p.scale(size / 64.0, size / 64.0);
  const qreal line = size <= 24 ? 64.0 / size : 1.5;

  // The instrument: an upright body, tilted a little to the right, as held in the hand.
  p.save();
  p.translate(26, 36);
  p.rotate(-12);
  QPainterPath body;
  body.addRoundedRect(QRectF(-13, -24, 26, 50), 6, 6);
  QLinearGradient shell(-13, 0, 13, 0);
  shell.setColorAt(0, QColor(70, 84, 104));
  shell.setColorAt(1, QColor(36, 44, 58));
  p.setPen(QPen(QColor(20, 24, 32), line));
  p.setBrush(shell);
  p.drawPath(body);
  // Its display with a captured pulse train.
  p.setPen(QPen(QColor(20, 60, 20), line * 0.7));
  p.setBrush(QColor(150, 220, 120));
  p.drawRect(QRectF(-9, -15, 18, 15));
  if (size >= 24) {
    QPainterPath pulses;
    pulses.moveTo(-7, -4);
    const qreal xs[] = {-5, -3, -1, 0, 3, 4, 6};
    qreal y = -4;
    for (qreal x : xs) {
      pulses.lineTo(x, y);
      y = (y == -4) ? -11 : -4;
      pulses.lineTo(x, y);
    }
    pulses.lineTo(7, y);
    p.setPen(QPen(QColor(20, 70, 20), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulses);
  }
  // Keys below the display.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 206, 216));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      p.drawRoundedRect(QRectF(-9 + col * 7, 5 + row * 8, 4.5, 4.5), 1.2, 1.2);
    }
  }
  // The infrared window at the top.
  p.setBrush(QColor(150, 20, 30));
  p.drawRoundedRect(QRectF(-6, -23, 12, 5), 2, 2);
  p.restore();

  // Infrared leaving it: three arcs towards the right.
  p.setBrush(Qt::NoBrush);
  // Centred beside the window and turned a little down, so that the outer arc stays inside
  // the square at every size.
  const QPointF source(34, 18);
  for (int i = 0; i < 3; ++i) {
    const qreal r = 8 + 7 * i;
    p.setPen(QPen(QColor(220, 40, 40, 255 - 55 * i), size <= 24 ? 64.0 / size * 1.5 : 4, Qt::SolidLine,
                  Qt::RoundCap));
    p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), -30 * 16, 70 * 16);
  }
  return image;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : ProgramIconSizes()) {
    icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
  }
  return icon;
}

}  // namespace zi516
