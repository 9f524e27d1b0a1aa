#pragma once
// Where a window may go on the screen: its first position and size kept inside the area
// the desktop leaves free, so that its title bar and menu can always be reached, even on a
// screen smaller (in logical pixels, as at 200% scaling) than the window was designed for.
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace zi516 {

// `frame` shrunk to at most the size of `available`, then moved the least distance that
// puts it inside: the top-left corner wins when it cannot fit whole.
QRect KeepInside(QRect frame, QRect available);
// A frame of `outer` size centred on `available`, kept inside it as KeepInside does.
QRect CentredInside(QSize outer, QRect available);
// The area free for windows on `window`'s screen (the primary one while it has none);
// an empty rectangle when there is no screen at all.
QRect AvailableArea(const QWidget* window);

// The frame the window system has put around top-level `window` (outer size less client
// size); zero while there is none, and while a window manager is still building it (Qt
// may then read a frame of nonsense size: negative, or the whole screen).
QSize FrameAround(const QWidget* window);
// An X11 window manager frames a window only after it is shown, and Qt learns the frame's
// size without an event of its own: calls `fit` once the frame is known, or after 5 s
// without one. Qt reads the frame again only after the window system reports a geometry
// change, which a manager that keeps the window in place never sends: a 1-pixel nudge of
// the height now and then asks for one (`fit` sets the size again).
void WatchForTheFrame(QWidget* window, std::function<void()> fit);

}  // namespace zi516
