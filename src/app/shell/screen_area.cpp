/*
 * Geometry helpers that keep a top-level window on the free desktop area of its screen: a
 * rectangle is shrunk to fit that area and shifted back inside it, either where it is or after
 * being centred. The frame helpers take the frame as outer geometry minus client geometry and
 * treat any reading outside 0..200 pixels as no frame. WatchForTheFrame polls on a timer owned by
 * the window and hands over to the caller's `fit` once a real frame shows up.
 */
#include "app/shell/screen_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace zi516 {

QRect KeepInside(QRect frame, QRect available) {
  frame.setWidth(std::min(frame.width(), available.width()));
  frame.setHeight(std::min(frame.height(), available.height()));
  // right()+1 is the exclusive edge, since QRect::right() is left()+width()-1. The shrink above
  // keeps the upper bound at or above the lower one, as std::clamp requires. Example: available
  // 0..1919, width 800, left 1500 gives a bound of 1120, so the frame moves to 1120.
  frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
  return frame;
}

QRect CentredInside(QSize outer, QRect available) {
  const QPoint topLeft(available.x() + (available.width() - outer.width()) / 2,
                       available.y() + (available.height() - outer.height()) / 2);
  return KeepInside(QRect(topLeft, outer), available);
}

QRect AvailableArea(const QWidget* window) {
  const QScreen* s = window != nullptr && window->screen() != nullptr ? window->screen()
                                                                       : QGuiApplication::primaryScreen();
  return s != nullptr ? s->availableGeometry() : QRect();
}

namespace {

// 100 looks 50 ms apart, a nudge every 5.
constexpr int kFrameWatchIntervalMs = 50;
constexpr int kFrameWatchLooks = 100;
constexpr int kFrameNudgeEvery = 5;
// A frame thicker than this (title bar and borders together) is a reading taken mid-way.
constexpr int kMaxFrameThickness = 200;

bool Sane(QSize frame) {
  return frame.width() >= 0 && frame.height() >= 0 && frame.width() <= kMaxFrameThickness &&
         frame.height() <= kMaxFrameThickness;
}

}  // namespace

QSize FrameAround(const QWidget* window) {
  const QSize frame = window->frameGeometry().size() - window->geometry().size();
  return Sane(frame) ? frame : QSize(0, 0);
}

void WatchForTheFrame(QWidget* window, std::function<void()> fit) {
  auto* watch = new QTimer(window);
  watch->setInterval(kFrameWatchIntervalMs);
  QObject::connect(watch, &QTimer::timeout, window, [window, watch, fit = std::move(fit), look = 0]() mutable {
    ++look;
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    // A frame that passes Sane but has zero height has no title bar yet, so the watch keeps
    // looking. Look 100 ends it anyway, 5 s at 50 ms.
    if ((Sane(frame) && frame.height() > 0) || look == kFrameWatchLooks) {
      watch->stop();
      watch->deleteLater();
      fit();  // without a frame this also undoes the nudges
    } else if (look % kFrameNudgeEvery == 0) {
      // Each nudge flips direction: look 5 is the first nudge (5/5 = 1, odd) and adds a pixel,
      // look 10 takes it off again. The height therefore never drifts more than one pixel.
      window->resize(window->width(), window->height() + ((look / kFrameNudgeEvery) % 2 == 1 ? 1 : -1));
    }
  });
  watch->start();
}

}  // namespace zi516
