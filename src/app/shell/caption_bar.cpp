// The caption bar that the about window paints over its top (TfmMother::PaintCaptionBar).
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "app/shell/mother.h"

namespace zi516 {

void TfmMother::PaintCaptionBar(QPainter& canvas, QSize size, const QFont& font, const QString& text) {
  constexpr int kEndWidth = 92;  // width of CAPTION_BMP1
  const int w = size.width();
  const int h = size.height();
  // Loaded afresh on each paint: the bitmaps are small and nothing holds them between.
  const QImage strip(QStringLiteral(":/CAPTION_BMP"));
  canvas.drawImage(QRect(0, 0, w - kEndWidth, h), strip);
  const QImage end(QStringLiteral(":/CAPTION_BMP1"));
  canvas.drawImage(QPoint(w - kEndWidth, 0), end);
  canvas.setFont(font);
  canvas.setPen(Qt::white);
  canvas.setBrush(Qt::NoBrush);
  const QFontMetrics metrics(font);
  // The height of "H" as the window system measures text: the font's full line height.
  const int top = CaptionTextTop(h, metrics.height());
  canvas.drawText(QPoint(6, top + metrics.ascent()), text);
}

}  // namespace zi516
