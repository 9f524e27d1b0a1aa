#pragma once
// The about window: the splash screen at start-up, afterwards the modal about box. Its
// body is a picture with four contact links; a green caption bar lies over its top.
#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

namespace zi516 {

// A picture control or paint box: it paints through OnPaint (or shows Picture) and hands
// mouse presses and moves to its owner.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
  QImage Picture;                          // drawn at (0, 0) when not null
  std::function<void(QPainter&)> OnPaint;  // drawn after the picture
  std::function<void(QMouseEvent*)> OnMouseDown;
  std::function<void(QMouseEvent*)> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

// A click area with no face of its own: what the user sees is painted beneath it.
class TClickArea : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TClickArea(QWidget* parent = nullptr) : QAbstractButton(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {}
};

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  // Client area and the 1-pixel frame around it.
  static constexpr int kClientWidth = 489;
  static constexpr int kClientHeight = 472;
  static constexpr int kBorderWidth = 1;
  static constexpr int kOuterWidth = kClientWidth + 2 * kBorderWidth;
  static constexpr int kOuterHeight = kClientHeight + 2 * kBorderWidth;
  static constexpr int kPictureTop = 14;  // Image1's top in the client area
  static constexpr int kCaptionHeight = 22;

  // The four links of the picture, numbered as their hot zones.
  enum Zone { kNoZone = 0, kZoneChat = 1, kZoneMail = 2, kZoneShop = 3, kZoneWeb = 4 };

  explicit TfmAbout(QWidget* owner = nullptr);

  // Zone under a pointer at `p` (picture pixels) for the pointer's shape; kNoZone outside.
  static int PointerZone(QPoint p);
  // Zone a press at `p` opens, the zones tried in the order 2, 4, 1, 3 by their click
  // bounds (zone 4 reaches one row higher than for the pointer); kNoZone outside.
  static int ClickZone(QPoint p);
  // The link a zone opens (build settings); empty for kNoZone.
  static QString ZoneLink(int zone);
  // The picture from an LZHUF stream of a BMP file; a null image when the stream cannot
  // be expanded or holds no readable bitmap.
  static QImage ExpandPicture(const QByteArray& compressed);

  // Tick at which the splash became visible; start-up writes it, the main window reads it.
  uint32_t SplashShownTick = 0;

  QWidget* Client = nullptr;  // the client area inside the frame
  TPaintBox* Image1 = nullptr;
  QWidget* pnlCaptionParent = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  TClickArea* btnMin = nullptr;
  TClickArea* btnMax = nullptr;
  TClickArea* btnClose = nullptr;

  // Starts moving the window with the mouse; tests replace it to see that it was asked.
  std::function<void()> StartSystemMove;

  void Image1MouseMove(QPoint p);
  void Image1MouseDown(QPoint p);  // any button
  void PaintBox1MouseDown(Qt::MouseButton button);
  void PaintBox1Paint(QPainter& canvas);
  void btnCloseClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// The single about window, created at start-up; null until then.
extern TfmAbout* fmAbout;

}  // namespace zi516
