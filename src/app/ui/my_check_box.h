#pragma once
// TMyCheckBox: a label-based check box with a 12 × 12 picture box at the left or the right
// of its caption; a click toggles it, or checks it for good in a class named TMyRadioBox.
#include <QColor>

#include "app/ui/my_label.h"

namespace zi516 {

inline constexpr int kCheckBoxGlyphSize = 12;

// Entry (column x, row y), 0 … 11 each, of the unchecked or checked box picture.
QRgb CheckBoxGlyphPixel(bool checked, int x, int y);

// True for the class name "TMyRadioBox" in any letter case, namespace qualifiers aside.
bool IsRadioBoxClassName(const char* className);

class TMyCheckBox : public TLabel {
  Q_OBJECT
  Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
  Q_PROPERTY(bool Checked READ Checked WRITE SetCheck)
  Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)

 public:
  explicit TMyCheckBox(QWidget* parent = nullptr);

  QColor ShadowColor() const { return shadowColor_; }
  bool Checked() const { return checked_; }
  // Qt::AlignLeft (the default), Qt::AlignRight or Qt::AlignHCenter. Any but AlignLeft
  // puts the box at the right and the caption at x = 0.
  Qt::Alignment Alignment() const { return alignment_; }
  // Each stores and repaints; the painting draws no shadow.
  virtual void SetShadowColor(const QColor& color);
  virtual void SetCheck(bool checked);
  virtual void SetAlignment(Qt::Alignment alignment);

  // Runs on every click: checks (TMyRadioBox) or toggles, then signals OnClick.
  virtual void MyClick(QObject* sender);

  // Fills with Color, draws the caption (embossed when disabled) and the box picture.
  void Paint(QPainter& canvas, QSize size) override;

 signals:
  void OnClick(QObject* sender);

 protected:
  // Caption width + 15 by caption height, at least 15.
  QSize AutoSizeExtent() const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor shadowColor_{Qt::white};
  bool checked_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool pressed_ = false;  // a left press on the control awaits its release
};

}  // namespace zi516
