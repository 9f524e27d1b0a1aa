#include "app/ui/my_check_box.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace zi516 {

namespace {

constexpr int kTextGap = 2;         // between the box and a caption at its right
constexpr int kAutoSizeExtra = 15;  // the box and the gap
constexpr int kMinAutoHeight = 15;

// The checked picture, row by row: B border, L and D the bevel's light and dark sides,
// F face, G the tick, W the white edge under its right arm. Unchecked: G and W are face.
constexpr const char* kCheckedArt[kCheckBoxGlyphSize] = {
    "BBBBBBBBBBBB",  //
    "BLLLLLLLLLDB",  //
    "BLFFFFFFFFDB",  //
    "BLFFFFFFGGDB",  //
    "BLFFFFFGGWDB",  //
    "BLGFFFGGWFDB",  //
    "BLGGFGGWFFDB",  //
    "BLFGGGWFFFDB",  //
    "BLFFGWFFFFDB",  //
    "BLFFFFFFFFDB",  //
    "BDDDDDDDDDDB",  //
    "BBBBBBBBBBBB",  //
};

// The face shades from light grey at the top to near white five rows lower.
QRgb Face(int y) {
  const int step = std::clamp(y - 2, 0, 5);
  auto mix = [&](int a, int b) { return a + (b - a) * step / 5; };
  return qRgb(mix(227, 253), mix(227, 251), mix(227, 247));
}

}  // namespace

QRgb CheckBoxGlyphPixel(bool checked, int x, int y) {
  if (x < 0 || x >= kCheckBoxGlyphSize || y < 0 || y >= kCheckBoxGlyphSize) return qRgb(0, 0, 0);
  char kind = kCheckedArt[y][x];
  if (!checked && (kind == 'G' || kind == 'W')) kind = 'F';
  switch (kind) {
    case 'B':
      return qRgb(28, 81, 128);
    case 'L':
      return qRgb(214, 214, 214);
    case 'D':
      return qRgb(205, 215, 223);
    case 'G':
      return qRgb(33, 161, 33);
    case 'W':
      return qRgb(255, 255, 255);
    default:
      return Face(y);
  }
}

bool IsRadioBoxClassName(const char* className) {
  // A Qt class name carries its namespaces ("app::TMyRadioBox"); the rule is about the class.
  const char* name = className;
  for (const char* p = std::strstr(name, "::"); p; p = std::strstr(name, "::")) name = p + 2;
  return QString::fromLatin1(name).compare(QLatin1String("TMyRadioBox"), Qt::CaseInsensitive) == 0;
}

TMyCheckBox::TMyCheckBox(QWidget* parent) : TLabel(parent) {}

void TMyCheckBox::SetShadowColor(const QColor& color) {
  shadowColor_ = color;
  update();
}

void TMyCheckBox::SetCheck(bool checked) {
  checked_ = checked;
  update();
}

void TMyCheckBox::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TMyCheckBox::MyClick(QObject*) {
  SetCheck(IsRadioBoxClassName(metaObject()->className()) ? true : !checked_);
  emit OnClick(this);
}

QSize TMyCheckBox::AutoSizeExtent() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(Caption()) + kAutoSizeExtra, std::max(metrics.height(), kMinAutoHeight)};
}

void TMyCheckBox::Paint(QPainter& canvas, QSize size) {
  const bool left = alignment_ == Qt::AlignLeft;
  const int boxLeft = left ? 0 : size.width() - kCheckBoxGlyphSize;
  const int textX = left ? kCheckBoxGlyphSize + kTextGap : 0;
  canvas.fillRect(QRect(QPoint(0, 0), size), Color());
  canvas.setFont(font());
  const int baseline = 1 + QFontMetrics(font()).ascent();
  if (isEnabled()) {
    canvas.setPen(FontColor());
  } else {
    canvas.setPen(Qt::white);
    canvas.drawText(textX + 1, baseline + 1, Caption());
    canvas.setPen(QColor(128, 128, 128));
  }
  canvas.drawText(textX, baseline, Caption());
  for (int i = 0; i < kCheckBoxGlyphSize; ++i) {
    for (int j = 0; j < kCheckBoxGlyphSize; ++j) {
      canvas.fillRect(boxLeft + i, 1 + j, 1, 1, QColor(CheckBoxGlyphPixel(checked_, i, j)));
    }
  }
}

void TMyCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void TMyCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a press and a release of the left button over the control.
  if (event->button() != Qt::LeftButton) return;
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) MyClick(this);
}

}  // namespace zi516
