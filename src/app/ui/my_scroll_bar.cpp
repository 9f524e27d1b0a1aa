#include "app/ui/my_scroll_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace zi516 {

namespace {

constexpr QRgb kNotDrawn = 0xFFFFFFFF;
constexpr int kButtonEnd = kScrollButtonSize - 1;  // last index of a button image
constexpr int kFirstRepeatMs = 500;
constexpr int kNextRepeatMs = 20;

// Chevron pointing to the bar's start, as 0x00BBGGRR; 0xFFFFFF is not drawn.
constexpr std::uint32_t kArrow[5][9] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x94989B, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x626465, 0x101010, 0x606365, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    {0xFFFFFF, 0xFFFFFF, 0x636566, 0x2F3031, 0x6F7274, 0x2F3030, 0x606264, 0xFFFFFF, 0xFFFFFF},
    {0xFFFFFF, 0x656769, 0x3A3B3C, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x393A3B, 0x616466, 0xFFFFFF},
    {0xFFFFFF, 0xA3A6A9, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x9CA0A4, 0xFFFFFF},
};

QRgb FromBgr(std::uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The colour `step` of `steps` on the way from `from` to `to`.
QRgb Blend(QRgb from, QRgb to, int step, int steps) {
  auto mix = [&](int a, int b) { return a + (b - a) * step / steps; };
  return qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)));
}

int Saturate(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The image seen in along/across coordinates; pixels beyond it are dropped.
class BarPixels {
 public:
  BarPixels(QImage& image, Qt::Orientation kind)
      : image_(image),
        horizontal_(kind == Qt::Horizontal),
        length_(horizontal_ ? image.width() : image.height()),
        thickness_(horizontal_ ? image.height() : image.width()) {}

  int Length() const { return length_; }
  int Thickness() const { return thickness_; }

  void Set(int along, int across, QRgb colour) {
    if (along < 0 || along >= length_ || across < 0 || across >= thickness_) return;
    if (horizontal_) {
      image_.setPixel(along, across, colour);
    } else {
      image_.setPixel(across, along, colour);
    }
  }
  // Right and bottom edges exclusive, as everywhere below.
  void Fill(int along0, int across0, int along1, int across1, QRgb colour) {
    for (int a = along0; a < along1; ++a)
      for (int c = across0; c < across1; ++c) Set(a, c, colour);
  }
  void Frame(int along0, int across0, int along1, int across1, QRgb colour) {
    if (along1 <= along0 || across1 <= across0) return;
    for (int a = along0; a < along1; ++a) {
      Set(a, across0, colour);
      Set(a, across1 - 1, colour);
    }
    for (int c = across0; c < across1; ++c) {
      Set(along0, c, colour);
      Set(along1 - 1, c, colour);
    }
  }
  // A 1-pixel outline in `pen` around a face in `brush`.
  void Rectangle(int along0, int across0, int along1, int across1, QRgb pen, QRgb brush) {
    Fill(along0, across0, along1, across1, brush);
    Frame(along0, across0, along1, across1, pen);
  }

 private:
  QImage& image_;
  bool horizontal_;
  int length_;
  int thickness_;
};

// A button image: three columns at each side as they are, the middle columns 3 … 11
// stretched over the rest of the thickness; `atEnd` mirrors it along the bar.
void DrawButton(BarPixels& bar, bool pressed, bool atEnd) {
  const int thickness = bar.Thickness();
  // A bar 7 thick has one middle pixel; it takes column 3, as the first middle pixel of
  // every thicker bar does (the stretch would otherwise divide by zero).
  const int stretch = std::max(thickness - 7, 1);
  for (int i = 0; i <= kButtonEnd; ++i) {
    const int along = atEnd ? bar.Length() - 1 - i : i;
    for (int j = 0; j < 3; ++j) {
      if (const QRgb c = ScrollButtonPixel(pressed, i, j); c != kNotDrawn) bar.Set(along, j, c);
      if (const QRgb c = ScrollButtonPixel(pressed, i, kButtonEnd - j); c != kNotDrawn) {
        bar.Set(along, thickness - 1 - j, c);
      }
    }
    for (int k = 0; k < thickness - 6; ++k)
      bar.Set(along, 3 + k, ScrollButtonPixel(pressed, i, 3 + 8 * k / stretch));
  }
}

bool InFirstButton(int thickness, QPoint p) {
  return p.x() >= 0 && p.x() <= kScrollButtonSize && p.y() >= 0 && p.y() <= thickness;
}

bool InSecondButton(int barLength, int thickness, QPoint p) {
  return p.x() >= barLength - kScrollButtonSize && p.x() <= barLength && p.y() >= 0 && p.y() <= thickness;
}

// The platform timer; stopped at once but deleted later, so a release that ends the repeat
// from inside a tick (a dialog opened by OnChange) does not delete a timer mid-signal.
class QtRepeatTimer : public RepeatTimer {
 public:
  QtRepeatTimer(int milliseconds, std::function<void()> tick) : timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, std::move(tick));
    timer_->start(milliseconds);
  }
  ~QtRepeatTimer() override {
    timer_->stop();
    timer_->deleteLater();
  }
  void SetInterval(int milliseconds) override { timer_->setInterval(milliseconds); }

 private:
  QTimer* timer_;
};

}  // namespace

QRgb ScrollButtonPixel(bool pressed, int along, int across) {
  if (along < 0 || along > kButtonEnd || across < 0 || across > kButtonEnd) return kNotDrawn;
  // The two corners at the bar's outer edge are rounded; those at the track are square.
  const int side = std::min(across, kButtonEnd - across);
  if ((along == 0 && side <= 1) || (along == 1 && side == 0)) return kNotDrawn;
  // The outline lightens from the outer edge towards the track.
  const QRgb outline = Blend(qRgb(128, 118, 103), qRgb(153, 141, 123), along, kButtonEnd);
  if (along == 0 || along == kButtonEnd || side == 0 || (along == 1 && side == 1)) return outline;
  // The face shades across the bar.
  if (pressed) return Blend(qRgb(208, 221, 186), qRgb(188, 201, 162), across - 1, kButtonEnd - 2);
  return Blend(qRgb(244, 242, 238), qRgb(230, 225, 217), across - 1, kButtonEnd - 2);
}

QRgb ScrollArrowPixel(int row, int column) {
  if (row < 0 || row >= 5 || column < 0 || column >= 9 || kArrow[row][column] == 0xFFFFFF) return kNotDrawn;
  return FromBgr(kArrow[row][column]);
}

ThumbGeometry ComputeThumb(int barLength, int min, int max, int pageSize, int position) {
  // 64-bit products: a range near the whole int span must not overflow.
  const std::int64_t range = std::int64_t{max} - min;
  const std::int64_t travel = std::int64_t{barLength} - 2 * (kScrollButtonSize - 1);
  const std::int64_t length = std::max<std::int64_t>(travel * pageSize / range, kMinThumbLength);
  const std::int64_t offset =
      (travel - length) * (std::int64_t{position} - min) / range + kScrollButtonSize - 1;
  return {Saturate(length), Saturate(offset)};
}

ScrollBarPart HitPart(int barLength, int thickness, ThumbGeometry thumb, QPoint p) {
  if (InFirstButton(thickness, p)) return kFirstButton;
  if (InSecondButton(barLength, thickness, p)) return kSecondButton;
  if (p.x() < thumb.offset) return kTrackBefore;
  if (thumb.offset + thumb.length < p.x()) return kTrackAfter;
  return kThumb;
}

void DrawScrollBar(QImage& image, Qt::Orientation kind, int pressed, const ThumbGeometry* thumb) {
  BarPixels bar(image, kind);
  const int length = bar.Length();
  const int thickness = bar.Thickness();
  const int track = kScrollButtonSize - 1;
  bar.Rectangle(track, 0, length - track, thickness, kTrackOutline, kTrackFace);
  DrawButton(bar, pressed == kFirstButton, false);
  DrawButton(bar, pressed == kSecondButton, true);
  for (int r = 0; r < 5; ++r) {
    for (int q = 0; q < 9; ++q) {
      const QRgb c = ScrollArrowPixel(r, q);
      if (c == kNotDrawn) continue;
      bar.Set(5 + r, thickness / 2 + q - 4, c);
      bar.Set(length - 6 - r, thickness / 2 + q - 4, c);
    }
  }
  if (!thumb) return;
  const int start = thumb->offset;
  const int end = thumb->offset + thumb->length;
  bar.Frame(start, 0, end, thickness, kThumbFrame);
  bar.Rectangle(start + 1, 1, end - 1, thickness - 1, kThumbOutline, kThumbFace);
  // The lower half of a horizontal thumb, the right half of a vertical one.
  bar.Fill(start + 2, thickness / 2, end - 2, thickness - 2, kThumbShade);
}

TMyScrollBar::TMyScrollBar(QWidget* parent) : QWidget(parent) {
  timerFactory_ = [](int milliseconds, std::function<void()> tick) -> std::unique_ptr<RepeatTimer> {
    return std::make_unique<QtRepeatTimer>(milliseconds, std::move(tick));
  };
}

TMyScrollBar::~TMyScrollBar() = default;

void TMyScrollBar::SetPosition(int value) {
  position_ = value;
  update();
}

void TMyScrollBar::SetMin(int value) {
  min_ = value;
  update();
}

void TMyScrollBar::SetMax(int value) {
  max_ = value;
  update();
}

void TMyScrollBar::SetSmallChange(int value) {
  smallChange_ = value;
  update();
}

void TMyScrollBar::SetLargeChange(int value) {
  largeChange_ = value;
  update();
}

void TMyScrollBar::SetPageSize(int value) {
  pageSize_ = value;
  update();
}

void TMyScrollBar::SetKind(Qt::Orientation value) {
  kind_ = value;
  update();
}

int TMyScrollBar::BarLength() const { return kind_ == Qt::Horizontal ? width() : height(); }

int TMyScrollBar::Thickness() const { return kind_ == Qt::Horizontal ? height() : width(); }

QPoint TMyScrollBar::AlongAcross(QPoint client) const {
  return kind_ == Qt::Horizontal ? client : client.transposed();
}

bool TMyScrollBar::Settle() {
  if (min_ >= max_) return false;
  position_ = std::clamp(position_, min_, max_);
  if (std::int64_t{max_} - min_ < pageSize_) SetPageSize(max_ - min_);
  thumb_ = ComputeThumb(BarLength(), min_, max_, pageSize_, position_);
  return true;
}

void TMyScrollBar::Paint(QImage& image) {
  const bool range = Settle();
  DrawScrollBar(image, kind_, pressedPart_, range ? &thumb_ : nullptr);
}

QImage TMyScrollBar::Render() {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  Paint(image);
  return image;
}

void TMyScrollBar::RepaintNow() {
  // A hidden bar is not painted, yet the step's outcome (clamped Position, thumb) must hold.
  Settle();
  repaint();
}

void TMyScrollBar::paintEvent(QPaintEvent*) {
  // The undrawn corners of the buttons show what lies behind the bar.
  const QImage image = Render();
  QPainter(this).drawImage(0, 0, image);
}

void TMyScrollBar::MyMouseDown(Qt::MouseButton button, QPoint p) {
  cursor_ = p;
  if (button != Qt::LeftButton) return;
  const QPoint q = AlongAcross(p);
  pressedPart_ = HitPart(BarLength(), Thickness(), thumb_, q);
  if (pressedPart_ == kThumb) {
    // The press grabs the mouse (Qt's implicit grab) until the release, so the drag
    // follows the cursor outside the bar.
    dragOffset_ = q.x() - thumb_.offset;
    return;
  }
  if (!repeatTimer_) repeatTimer_ = timerFactory_(kFirstRepeatMs, [this] { Timer(repeatTimer_.get()); });
  Timer(nullptr);
}

void TMyScrollBar::Timer(RepeatTimer* sender) {
  const QPoint p = AlongAcross(cursor_);
  const int length = BarLength();
  const int thickness = Thickness();
  const int middle = thumb_.offset + thumb_.length / 2;
  std::int64_t step = 0;
  if (pressedPart_ == kFirstButton && InFirstButton(thickness, p)) {
    step = -std::int64_t{smallChange_};
  } else if (pressedPart_ == kSecondButton && InSecondButton(length, thickness, p)) {
    step = smallChange_;
  } else if (pressedPart_ == kTrackBefore && middle > p.x()) {
    step = -std::int64_t{largeChange_};
  } else if (pressedPart_ == kTrackAfter && middle < p.x()) {
    step = largeChange_;
  }
  position_ = Saturate(position_ + step);
  // Before OnChange, whose handler may end the repeat and so destroy the timer.
  if (sender) sender->SetInterval(kNextRepeatMs);
  RepaintNow();
  emit OnChange(this);
}

void TMyScrollBar::MyMouseMove(QPoint p) {
  cursor_ = p;
  if (pressedPart_ != kThumb) return;
  const std::int64_t travel = std::int64_t{BarLength()} - 2 * (kScrollButtonSize - 1) - thumb_.length;
  if (travel == 0) return;
  const std::int64_t along = AlongAcross(p).x();
  position_ =
      Saturate((along - dragOffset_ - (kScrollButtonSize - 1)) * (std::int64_t{max_} - min_) / travel + min_);
  RepaintNow();
  emit OnChange(this);
}

void TMyScrollBar::MyMouseUp(Qt::MouseButton, QPoint p) {
  cursor_ = p;
  pressedPart_ = kNoPart;
  repeatTimer_.reset();
  RepaintNow();
}

void TMyScrollBar::mousePressEvent(QMouseEvent* event) {
  MyMouseDown(event->button(), event->position().toPoint());
}

void TMyScrollBar::mouseMoveEvent(QMouseEvent* event) { MyMouseMove(event->position().toPoint()); }

void TMyScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  MyMouseUp(event->button(), event->position().toPoint());
}

QSize TMyScrollBar::sizeHint() const { return kind_ == Qt::Horizontal ? QSize(200, 15) : QSize(15, 200); }

}  // namespace zi516
