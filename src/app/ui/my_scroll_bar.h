#pragma once
// TMyScrollBar: a scroll bar that draws itself entirely: a grey track, picture arrow buttons
// with chevrons, a green thumb, auto-repeat on the buttons and the track, thumb dragging.
// The drawing is pixel by pixel into a QImage (DrawScrollBar), so tests check pixels without
// a screen; the repeat timer comes from a factory that tests replace.
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace zi516 {

// The bar's parts as a press finds them.
enum ScrollBarPart : int {
  kNoPart = -1,
  kFirstButton = 0,
  kTrackBefore = 1,
  kThumb = 2,
  kTrackAfter = 3,
  kSecondButton = 4,
};

inline constexpr int kScrollButtonSize = 15;  // the button images are 15 × 15
inline constexpr int kMinThumbLength = 10;

inline constexpr QRgb kTrackOutline = 0xFFA99D8C;  // 169, 157, 140
inline constexpr QRgb kTrackFace = 0xFFD9D2C7;     // 217, 210, 199
inline constexpr QRgb kThumbFrame = 0xFF736A5E;    // 115, 106, 94
inline constexpr QRgb kThumbOutline = 0xFFA3DC9E;  // 163, 220, 158
inline constexpr QRgb kThumbFace = 0xFF88CD82;     // 136, 205, 130
inline constexpr QRgb kThumbShade = 0xFF7AC374;    // 122, 195, 116

// Entry [along][across] (0 … 14 each; along 0 is the bar's outer edge) of the normal
// (pressed false) or pressed button image; 0xFFFFFFFF (white) marks a pixel not drawn.
QRgb ScrollButtonPixel(bool pressed, int along, int across);
// Entry of the chevron: row 0 … 4 (along, row 0 the tip), column 0 … 8 (across); white:
// not drawn.
QRgb ScrollArrowPixel(int row, int column);

struct ThumbGeometry {
  int length = 0;  // pixels along the bar
  int offset = 0;  // from the bar's start edge
};

// The thumb of a bar `barLength` long showing `pageSize` of the range [min, max] at
// `position`; needs min < max, position within the range and pageSize <= max - min. The
// length is at least kMinThumbLength; divisions truncate toward zero.
ThumbGeometry ComputeThumb(int barLength, int min, int max, int pageSize, int position);

// The part under `p` (along, across) of a bar `barLength` long and `thickness` thick whose
// thumb is `thumb`: the buttons' areas include the pixel beyond them (along 0 … 15).
ScrollBarPart HitPart(int barLength, int thickness, ThumbGeometry thumb, QPoint p);

// Draws the bar into `image` (its size is the bar's): track, both buttons (the pressed image
// for the button that `pressed` names), their chevrons and, when `thumb` is given, the thumb.
// Pixels the button images leave undrawn keep what the image held.
void DrawScrollBar(QImage& image, Qt::Orientation kind, int pressed, const ThumbGeometry* thumb);

// One running auto-repeat timer; destroying it stops it.
class RepeatTimer {
 public:
  virtual ~RepeatTimer() = default;
  virtual void SetInterval(int milliseconds) = 0;
};
// Makes a timer that calls `tick` every `milliseconds` until destroyed.
using RepeatTimerFactory =
    std::function<std::unique_ptr<RepeatTimer>(int milliseconds, std::function<void()> tick)>;

class TMyScrollBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int SmallChange READ SmallChange WRITE SetSmallChange)
  Q_PROPERTY(int LargeChange READ LargeChange WRITE SetLargeChange)
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(Qt::Orientation Kind READ Kind WRITE SetKind)

 public:
  explicit TMyScrollBar(QWidget* parent = nullptr);
  ~TMyScrollBar() override;

  int Position() const { return position_; }
  int SmallChange() const { return smallChange_; }
  int LargeChange() const { return largeChange_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int PageSize() const { return pageSize_; }
  Qt::Orientation Kind() const { return kind_; }
  // Each stores the value and repaints; none checks a range or signals OnChange.
  virtual void SetPosition(int value);
  virtual void SetMin(int value);
  virtual void SetMax(int value);
  virtual void SetSmallChange(int value);
  virtual void SetLargeChange(int value);
  virtual void SetPageSize(int value);
  virtual void SetKind(Qt::Orientation value);

  // Computed by the last paint (or auto-repeat or drag step).
  int ThumbLength() const { return thumb_.length; }
  int ThumbOffset() const { return thumb_.offset; }
  int PressedPart() const { return pressedPart_; }
  int DragOffset() const { return dragOffset_; }
  bool Repeating() const { return repeatTimer_ != nullptr; }

  // The painting: clamps Position into [Min, Max] and lowers PageSize to the range (both
  // stored), computes the thumb and draws the bar into `image` (the control's size). With
  // Min >= Max only the track and the buttons are drawn and nothing is stored.
  void Paint(QImage& image);
  // Paint into a fresh transparent image of the control's size.
  QImage Render();

  // The control's own mouse handling, in client coordinates. A left press picks the part;
  // on a button or the track it steps once and starts the repeat timer (500 ms, then every
  // 20 ms); on the thumb it starts a drag. Any release ends both.
  void MyMouseDown(Qt::MouseButton button, QPoint p);
  void MyMouseMove(QPoint p);
  void MyMouseUp(Qt::MouseButton button, QPoint p);
  // One auto-repeat step; `sender` is the timer on a tick, null for the step at the press.
  void Timer(RepeatTimer* sender);

  // Tests drive the auto-repeat through their own timers.
  void SetRepeatTimerFactory(RepeatTimerFactory factory) { timerFactory_ = std::move(factory); }

  QSize sizeHint() const override;

 signals:
  // After every auto-repeat or drag step, whether Position moved or not.
  void OnChange(QObject* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int BarLength() const;
  int Thickness() const;
  QPoint AlongAcross(QPoint client) const;
  // The stored-state half of Paint: clamp, lower PageSize, thumb. False when Min >= Max.
  bool Settle();
  // Settle and show the result at once, so the next step and OnChange see it.
  void RepaintNow();

  int position_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 10;
  int min_ = 0;
  int max_ = 100;
  int pageSize_ = 10;
  Qt::Orientation kind_ = Qt::Horizontal;

  ThumbGeometry thumb_;
  int pressedPart_ = kNoPart;
  int dragOffset_ = 0;
  // Where the mouse was last seen. While a button is held every move reaches this control
  // (Qt's implicit grab), so this is the cursor's position for the repeat steps.
  QPoint cursor_;
  std::unique_ptr<RepeatTimer> repeatTimer_;
  RepeatTimerFactory timerFactory_;
};

}  // namespace zi516
