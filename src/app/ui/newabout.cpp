/*
 * Builds and runs the frameless about window. TPaintBox forwards paint and mouse events to the
 * callbacks its owner sets. TfmAbout lays a 1-pixel border around a client area. Inside it, a
 * picture box decoded from a compressed resource is covered at its top by a green caption bar with
 * three faceless click areas. Pointer moves and presses on the picture go through the hot-zone
 * table, which gives the cursor shape and the link to open. Presses on the caption start a system
 * move.
 */
#include "app/ui/newabout.h"

#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWindow>

#include "app/shell/mother.h"
#include "app/shell/screen_area.h"
#include "app/ui/about_links.h"
#include "app/ui/fonts.h"
#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"

namespace zi516 {

// Set by start-up; stays null until the window exists.
TfmAbout* fmAbout = nullptr;

namespace {

const QColor kBackground(232, 232, 232);  // 0xE8E8E8
const QColor kCaptionGreen(0, 128, 0);

// One link area in picture pixels. pointerTop and clickTop let a single row be clickable without
// changing the cursor.
struct HotZone {
  int zone;
  int left, right;           // inclusive
  int pointerTop, clickTop;  // the click area of zone 4 starts one row higher
  int bottom;                // inclusive
  bool Contains(QPoint p, int top) const {
    return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
  }
};
// In the order presses test them.
constexpr HotZone kZones[] = {
    {TfmAbout::kZoneMail, 142, 341, 232, 232, 262},
    {TfmAbout::kZoneWeb, 142, 370, 319, 318, 345},
    {TfmAbout::kZoneChat, 142, 255, 200, 200, 230},
    {TfmAbout::kZoneShop, 142, 260, 288, 288, 317},
};

QFont SongTi(int pixels, bool bold = false) {
  QFont f = DesignFont(QString::fromUtf8(kSongTi), pixels);
  f.setBold(bold);
  return f;
}

}  // namespace

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Picture.isNull()) p.drawImage(0, 0, Picture);
  if (OnPaint) OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event);
}

TfmAbout::TfmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("fmAbout"));
  setFixedSize(kOuterWidth, kOuterHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  Client = new QWidget(this);
  Client->setGeometry(kBorderWidth, kBorderWidth, kClientWidth, kClientHeight);

  Image1 = new TPaintBox(Client);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The picture starts at row 14 while the caption bar is 22 high. Its top 8 rows sit under the
  // caption bar, which is created later and so stacks above it.
  Image1->setGeometry(0, kPictureTop, kClientWidth, kClientHeight - kPictureTop);
  Image1->setMouseTracking(true);  // the pointer's shape follows moves without a button
  Image1->OnMouseMove = [this](QMouseEvent* e) { Image1MouseMove(e->position().toPoint()); };
  Image1->OnMouseDown = [this](QMouseEvent* e) { Image1MouseDown(e->position().toPoint()); };

  pnlCaptionParent = new QWidget(Client);
  pnlCaptionParent->setObjectName(QStringLiteral("pnlCaptionParent"));
  pnlCaptionParent->setGeometry(0, 0, kClientWidth, kCaptionHeight);
  pnlCaptionParent->setAutoFillBackground(true);
  QPalette bar = pnlCaptionParent->palette();
  bar.setColor(QPalette::Window, kCaptionGreen);
  bar.setColor(QPalette::WindowText, Qt::white);
  pnlCaptionParent->setPalette(bar);
  QFont tahoma = DesignFont(QString::fromLatin1(kTahoma), 12);
  tahoma.setBold(true);
  pnlCaptionParent->setFont(tahoma);

  PaintBox1 = new TPaintBox(pnlCaptionParent);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(0, 0, kClientWidth, kCaptionHeight);
  PaintBox1->setFont(SongTi(12));
  PaintBox1->OnPaint = [this](QPainter& p) { PaintBox1Paint(p); };
  PaintBox1->OnMouseDown = [this](QMouseEvent* e) { PaintBox1MouseDown(e->button()); };

  auto button = [this](const char* name, int left) {
    auto* b = new TClickArea(pnlCaptionParent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 2, 23, 16);
    b->setFont(SongTi(13, true));
    return b;
  };
  // 415 + 23 leaves a 1-pixel gap before the next face at 439; btnClose ends at 486, inside the
  // 489-wide client.
  btnMin = button("btnMin", 415);  // the minimise and maximise faces do nothing
  btnMax = button("btnMax", 439);
  btnClose = button("btnClose", 463);
  connect(btnClose, &QAbstractButton::clicked, this, &TfmAbout::btnCloseClick);

  StartSystemMove = [this] {
    if (QWindow* w = windowHandle()) w->startSystemMove();
  };

  // If the resource is missing or does not expand, Picture stays null and TPaintBox paints only
  // its background.
  QFile picture(QStringLiteral(":/ABOUT_PICTURE"));
  if (picture.open(QIODevice::ReadOnly)) Image1->Picture = ExpandPicture(picture.readAll());
}

// Decodes the whole stream into a memory sink, then reads the sink as a BMP. LzhufRelease runs on
// both the success and failure paths. A failed decode or an unreadable bitmap leaves the image
// null.
QImage TfmAbout::ExpandPicture(const QByteArray& compressed) {
  LzhufDecoder context;
  LzhufInit(context);
  context.Source =
      std::make_unique<MemoryStream>(std::vector<uint8_t>(compressed.constBegin(), compressed.constEnd()));
  context.Sink = std::make_unique<MemoryStream>();
  QImage image;
  if (LzhufDecode(context)) {
    const auto& bytes = static_cast<MemoryStream&>(*context.Sink).Data();
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()), "BMP");
  }
  LzhufRelease(context);
  return image;
}

int TfmAbout::PointerZone(QPoint p) {
  for (const HotZone& z : kZones)
    if (z.Contains(p, z.pointerTop)) return z.zone;
  return kNoZone;
}

int TfmAbout::ClickZone(QPoint p) {
  for (const HotZone& z : kZones)
    if (z.Contains(p, z.clickTop)) return z.zone;
  return kNoZone;
}

QString TfmAbout::ZoneLink(int zone) {
  switch (zone) {
    case kZoneChat:
      return QString::fromUtf8(about_links::kChat);
    case kZoneMail:
      return QString::fromUtf8(about_links::kMail);
    case kZoneShop:
      return QString::fromUtf8(about_links::kShop);
    case kZoneWeb:
      return QString::fromUtf8(about_links::kWeb);
    default:
      return {};
  }
}

void TfmAbout::Image1MouseMove(QPoint p) {
  if (PointerZone(p) != kNoZone) {
    Image1->setCursor(Qt::PointingHandCursor);
  } else {
    Image1->unsetCursor();
  }
}

// Zones are looked up with the click bounds, not the pointer bounds. A press anywhere else does
// nothing.
void TfmAbout::Image1MouseDown(QPoint p) {
  // Whatever the desktop does with the link, nothing is reported.
  const int zone = ClickZone(p);
  if (zone != kNoZone) QDesktopServices::openUrl(QUrl(ZoneLink(zone), QUrl::TolerantMode));
}

void TfmAbout::PaintBox1MouseDown(Qt::MouseButton button) {
  // A maximised window is not moved. Right and middle presses on the caption are ignored.
  if (isMaximized() || button != Qt::LeftButton) return;
  // Null-checked because tests may clear or replace the hook. The default hook does nothing while
  // the window has no native handle.
  if (StartSystemMove) StartSystemMove();
}

void TfmAbout::PaintBox1Paint(QPainter& canvas) {
  TfmMother::PaintCaptionBar(canvas, PaintBox1->size(), PaintBox1->font(), QStringLiteral("About"));
}

void TfmAbout::btnCloseClick() { close(); }

// The move happens before QDialog::showEvent, so the window first appears already in place. If no
// area is reported, it stays where it was.
void TfmAbout::showEvent(QShowEvent* event) {
  // Centred on the screen each time it comes up (splash and about box alike); on a screen
  // lower than the window its caption bar, which closes and drags it, stays on the screen.
  if (const QRect area = AvailableArea(this); !area.isEmpty()) {
    move(CentredInside(size(), area).topLeft());
  }
  QDialog::showEvent(event);
}

void TfmAbout::paintEvent(QPaintEvent*) {
  // The window has no frame of the window system's: this 1-pixel black line is its border.
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // A 1-pixel pen covers one pixel more than the rectangle's width and height. Shrinking by one
  // keeps the right and bottom lines inside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zi516
