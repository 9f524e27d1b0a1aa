/*
 * TLabel keeps a caption, an optional background colour and an AutoSize flag. Its setters store
 * the value, resize through AdjustBounds when AutoSize is on, and schedule a repaint. paintEvent
 * and Render both apply AdjustBounds first, then call the subclass's Paint on the widget or on a
 * transparent image.
 */
#include "app/ui/my_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace zi516 {

// Fixed matches autoSize_ starting true.
TLabel::TLabel(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

QColor TLabel::Color() const { return color_.isValid() ? color_ : palette().color(QPalette::Window); }

QColor TLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  AdjustBounds();
  update();
}

void TLabel::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TLabel::SetAutoSize(bool on) {
  autoSize_ = on;
  // Preferred lets a layout resize a label that is no longer auto-sized.
  setSizePolicy(on ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                on ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  AdjustBounds();
  update();
}

QSize TLabel::AutoSizeExtent() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(caption_), metrics.height()};
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  updateGeometry();  // a layout asks sizeHint again
  if (size() != AutoSizeExtent()) resize(AutoSizeExtent());
}

QImage TLabel::Render() {
  AdjustBounds();
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter is scoped so that it ends before the image is returned.
    QPainter canvas(&image);
    Paint(canvas, image.size());
  }
  return image;
}

void TLabel::paintEvent(QPaintEvent*) {
  AdjustBounds();
  QPainter canvas(this);
  Paint(canvas, size());
}

void TLabel::changeEvent(QEvent* event) {
  // A font change alters the caption's metrics, so the auto size is recomputed.
  if (event->type() == QEvent::FontChange) AdjustBounds();
  QWidget::changeEvent(event);
}

TMyLabel::TMyLabel(QWidget* parent) : TLabel(parent) {}

void TMyLabel::SetShadowColor(const QColor& color) {
  shadowColor_ = color;
  update();
}

void TMyLabel::Paint(QPainter& canvas, QSize size) {
  canvas.fillRect(QRect(QPoint(0, 0), size), Color());
  canvas.setFont(font());
  canvas.setPen(FontColor());
  // Placing the baseline at 1 + ascent puts the text's top one pixel below the control's top.
  canvas.drawText(1, 1 + QFontMetrics(font()).ascent(), Caption());
}

}  // namespace zi516
