#pragma once
// TLabel: what a plain label gives the two label-based custom controls (caption,
// background colour, AutoSize), and TMyLabel, a label that paints itself: its colour over the
// whole control and the caption at (1, 1). Both paint on any QPainter: the widget's, or a
// QImage's (Render), so tests check pixels without a screen.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace zi516 {

class TLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  // The background; unless set, the parent's (the palette's window colour).
  QColor Color() const;
  bool AutoSize() const { return autoSize_; }
  void SetCaption(const QString& caption);
  void SetColor(const QColor& color);
  void SetAutoSize(bool on);
  // The colour of the caption: the palette's window-text colour.
  QColor FontColor() const;

  // Applies AutoSize, then paints into a fresh image of the control's size.
  QImage Render();
  // Paints the control, `size` large, on `canvas`. Painting on the widget itself (not through
  // an image) keeps the caption sharp on a high-density screen.
  virtual void Paint(QPainter& canvas, QSize size) = 0;

  // An auto-sized label keeps its size in a layout; otherwise it takes what it is given.
  QSize sizeHint() const override { return AutoSizeExtent(); }
  QSize minimumSizeHint() const override { return autoSize_ ? AutoSizeExtent() : QSize(0, 0); }

 protected:
  // The size AutoSize gives: the caption's text width and height.
  virtual QSize AutoSizeExtent() const;
  // Resizes the control to AutoSizeExtent when AutoSize is on.
  void AdjustBounds();
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString caption_;
  QColor color_;  // invalid: the parent's
  bool autoSize_ = true;
};

class TMyLabel : public TLabel {
  Q_OBJECT
  Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)

 public:
  explicit TMyLabel(QWidget* parent = nullptr);

  QColor ShadowColor() const { return shadowColor_; }
  // Stores and repaints; the painting draws no shadow.
  virtual void SetShadowColor(const QColor& color);

  // Fills the control with Color and draws the caption at (1, 1) in the control's font.
  void Paint(QPainter& canvas, QSize size) override;

 private:
  QColor shadowColor_{Qt::white};
};

}  // namespace zi516
