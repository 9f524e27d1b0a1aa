// The about and splash window: layout, the picture carried as an LZHUF stream, the hot
// zones and their links, the caption bar and frame pixels, closing and dragging.
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "app/shell/mother.h"
#include "app/ui/newabout.h"
#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"

using namespace zi516;

namespace {

// Stands in for the desktop: records the links the window asks it to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

QByteArray Resource(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint32_t U32(const QByteArray& b, int offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[offset + i]);
  return v;
}

uint16_t U16(const QByteArray& b, int offset) {
  return uint16_t(uint8_t(b[offset]) | uint8_t(b[offset + 1]) << 8);
}

// The expanded bytes of an LZHUF stream, or empty when it does not decode.
QByteArray Expand(const QByteArray& stream) {
  LzhufDecoder c;
  LzhufInit(c);
  c.Source = std::make_unique<MemoryStream>(std::vector<uint8_t>(stream.begin(), stream.end()));
  c.Sink = std::make_unique<MemoryStream>();
  QByteArray out;
  if (LzhufDecode(c)) {
    const auto& d = static_cast<MemoryStream&>(*c.Sink).Data();
    out = QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
  }
  LzhufRelease(c);
  return out;
}

// A 24-bit bitmap file's header fields: width, height, bits per pixel.
void CheckBmp24(const QByteArray& bmp, int width, int height) {
  QVERIFY(bmp.size() >= 54);
  QCOMPARE(bmp.left(2), QByteArray("BM"));
  QCOMPARE(int(U32(bmp, 18)), width);
  QCOMPARE(int(U32(bmp, 22)), height);
  QCOMPARE(int(U16(bmp, 28)), 24);
  QCOMPARE(bmp.size(), 54 + ((width * 3 + 3) & ~3) * height);
}

QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class TestAbout : public QObject {
  Q_OBJECT
 private slots:
  void layoutAsDesigned() {
    TfmAbout about;
    QCOMPARE(about.size(), QSize(491, 474));
    QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(about.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about.Client->geometry(), QRect(1, 1, 489, 472));
    QCOMPARE(about.Image1->geometry(), QRect(0, 14, 489, 458));
    QCOMPARE(about.pnlCaptionParent->geometry(), QRect(0, 0, 489, 22));
    QCOMPARE(about.PaintBox1->geometry(), QRect(0, 0, 489, 22));
    QCOMPARE(about.btnMin->geometry(), QRect(415, 2, 23, 16));
    QCOMPARE(about.btnMax->geometry(), QRect(439, 2, 23, 16));
    QCOMPARE(about.btnClose->geometry(), QRect(463, 2, 23, 16));
    QCOMPARE(about.PaintBox1->font().pixelSize(), 12);
  }

  void thePictureIsOneLzhufStreamOfA24BitBitmap() {
    const QByteArray stream = Resource(QStringLiteral(":/ABOUT_PICTURE"));
    QVERIFY(stream.size() > 14);
    QCOMPARE(stream.left(10), QByteArray(10, '\0'));
    QCOMPARE(U32(stream, 10), 672398u);
    QVERIFY2(stream.size() < 672398 / 4, qPrintable(QString::number(stream.size())));  // really compressed
    const QByteArray bmp = Expand(stream);
    QCOMPARE(bmp.size(), 672398);
    CheckBmp24(bmp, 489, 458);

    TfmAbout about;
    const QImage& picture = about.Image1->Picture;
    QCOMPARE(picture.size(), QSize(489, 458));
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             TfmAbout::ExpandPicture(stream).convertToFormat(QImage::Format_RGB32));
    // Rows 0-7 lie under the caption bar: blank.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < picture.width(); ++x) QCOMPARE(picture.pixel(x, y), picture.pixel(0, 0));
  }

  void theLinkValuesLieUnderTheirZones_data() {
    QTest::addColumn<QRect>("zone");  // click bounds
    QTest::newRow("chat") << QRect(QPoint(142, 200), QPoint(255, 230));
    QTest::newRow("mail") << QRect(QPoint(142, 232), QPoint(341, 262));
    QTest::newRow("shop") << QRect(QPoint(142, 288), QPoint(260, 317));
    QTest::newRow("web") << QRect(QPoint(142, 318), QPoint(370, 345));
  }
  void theLinkValuesLieUnderTheirZones() {
    QFETCH(QRect, zone);
    TfmAbout about;
    const QImage picture = about.Image1->Picture.convertToFormat(QImage::Format_RGB32);
    // Ink of the value: pixels clearly darker or more coloured than the light body.
    auto ink = [&](QRect r) {
      int n = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          const QColor c = QColor::fromRgb(picture.pixel(x, y));
          n += c.value() < 190 || c.hsvSaturation() > 100;
        }
      return n;
    };
    QVERIFY2(ink(zone) > 150, qPrintable(QString::number(ink(zone))));
    // Nothing of the value spills out to the left, into the labels' column.
    QCOMPARE(ink(QRect(QPoint(136, zone.top() + 4), QPoint(141, zone.bottom() - 4))), 0);
  }

  void damagedPictures_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("bitmap");  // whether a picture comes out
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("shorter than the header") << QByteArray(13, '\0') << false;
    QByteArray zeros(64, '\0');
    zeros[10] = char(100);  // 100 bytes of whatever zero bits decode to: no bitmap
    QTest::newRow("no bitmap inside") << zeros << false;
    // A cut stream still yields a bitmap of the declared size (the rest decodes from zero
    // bits, as the decoder does not detect damage).
    QTest::newRow("cut short") << Resource(QStringLiteral(":/ABOUT_PICTURE")).left(2000) << true;
  }
  void damagedPictures() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, bitmap);
    const QImage image = TfmAbout::ExpandPicture(stream);
    QCOMPARE(image.isNull(), !bitmap);
    if (bitmap) QCOMPARE(image.size(), QSize(489, 458));
  }

  void hotZones_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("pointer");  // zone for the pointer's shape
    QTest::addColumn<int>("click");    // zone a press opens
    QTest::newRow("142,200 chat corner") << QPoint(142, 200) << 1 << 1;
    QTest::newRow("141,200 left of chat") << QPoint(141, 200) << 0 << 0;
    QTest::newRow("255,230 chat corner") << QPoint(255, 230) << 1 << 1;
    QTest::newRow("256,230 right of chat") << QPoint(256, 230) << 0 << 0;
    QTest::newRow("255,231 below chat") << QPoint(255, 231) << 0 << 0;
    QTest::newRow("142,199 above chat") << QPoint(142, 199) << 0 << 0;
    QTest::newRow("142,232 mail corner") << QPoint(142, 232) << 2 << 2;
    QTest::newRow("341,262 mail corner") << QPoint(341, 262) << 2 << 2;
    QTest::newRow("342,240 right of mail") << QPoint(342, 240) << 0 << 0;
    QTest::newRow("200,263 below mail") << QPoint(200, 263) << 0 << 0;
    QTest::newRow("200,287 above shop") << QPoint(200, 287) << 0 << 0;
    QTest::newRow("142,288 shop corner") << QPoint(142, 288) << 3 << 3;
    QTest::newRow("260,317 shop corner") << QPoint(260, 317) << 3 << 3;
    QTest::newRow("261,317 right of shop") << QPoint(261, 317) << 0 << 0;
    QTest::newRow("200,318 web: click only") << QPoint(200, 318) << 0 << 4;
    QTest::newRow("370,318 web: click only") << QPoint(370, 318) << 0 << 4;
    QTest::newRow("300,318 web: click only, past shop") << QPoint(300, 318) << 0 << 4;
    QTest::newRow("142,319 web corner") << QPoint(142, 319) << 4 << 4;
    QTest::newRow("370,345 web corner") << QPoint(370, 345) << 4 << 4;
    QTest::newRow("371,330 right of web") << QPoint(371, 330) << 0 << 0;
    QTest::newRow("200,346 below web") << QPoint(200, 346) << 0 << 0;
    QTest::newRow("5,5 under the bar") << QPoint(5, 5) << 0 << 0;
  }
  void hotZones() {
    QFETCH(QPoint, point);
    QFETCH(int, pointer);
    QFETCH(int, click);
    QCOMPARE(TfmAbout::PointerZone(point), pointer);
    QCOMPARE(TfmAbout::ClickZone(point), click);

    // The same through the window's own events.
    TfmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto moveTo = [&](QPoint p) {
      QMouseEvent move(QEvent::MouseMove, QPointF(p), about.Image1->mapToGlobal(QPointF(p)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(about.Image1, &move);
    };
    moveTo(QPoint(200, 247));  // from inside the e-mail zone, with the hand showing
    QCOMPARE(about.Image1->cursor().shape(), Qt::PointingHandCursor);
    moveTo(point);
    QCOMPARE(about.Image1->cursor().shape(), pointer ? Qt::PointingHandCursor : Qt::ArrowCursor);

    UrlRecorder desktop;
    for (const char* scheme : {"xmpp", "mailto", "https", "http"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
    // Any button opens the link.
    QTest::mousePress(about.Image1, Qt::RightButton, {}, point);
    QTest::mousePress(about.Image1, Qt::LeftButton, Qt::ShiftModifier, point);
    for (const char* scheme : {"xmpp", "mailto", "https", "http"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    if (click == 0) {
      QVERIFY(desktop.opened.isEmpty());
    } else {
      const QUrl link(TfmAbout::ZoneLink(click));
      QCOMPARE(desktop.opened, (QList<QUrl>{link, link}));
    }
  }

  void fourDistinctLinks() {
    QVERIFY(TfmAbout::ZoneLink(TfmAbout::kNoZone).isEmpty());
    QSet<QString> links;
    for (int z = 1; z <= 4; ++z) {
      const QUrl url(TfmAbout::ZoneLink(z));
      QVERIFY2(url.isValid() && !url.scheme().isEmpty(), qPrintable(TfmAbout::ZoneLink(z)));
      links.insert(url.toString());
    }
    QCOMPARE(links.size(), 4);
    QCOMPARE(QUrl(TfmAbout::ZoneLink(TfmAbout::kZoneMail)).scheme(), QStringLiteral("mailto"));
  }

  void captionBitmaps() {
    const QByteArray strip = Resource(QStringLiteral(":/CAPTION_BMP"));
    const QByteArray end = Resource(QStringLiteral(":/CAPTION_BMP1"));
    CheckBmp24(strip, 14, 22);
    CheckBmp24(end, 92, 22);
    const QImage s = QImage::fromData(strip).convertToFormat(QImage::Format_RGB32);
    const QImage e = QImage::fromData(end).convertToFormat(QImage::Format_RGB32);
    // A vertical gradient: each row one colour, lighter at the top than at the bottom.
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 14; ++x) QCOMPARE(s.pixel(x, y), s.pixel(0, y));
    QVERIFY(QColor(s.pixel(0, 3)).lightness() > QColor(s.pixel(0, 18)).lightness());
    QVERIFY(QColor(s.pixel(0, 10)).green() > 2 * QColor(s.pixel(0, 10)).red());
    // The end is the same background, except the three faces (x 19-38, 43-62, 67-86,
    // rows 2-17), each of which differs from it.
    auto inFace = [](int x, int y) {
      return y >= 2 && y <= 17 && ((x >= 19 && x <= 38) || (x >= 43 && x <= 62) || (x >= 67 && x <= 86));
    };
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 92; ++x)
        if (!inFace(x, y)) QCOMPARE(e.pixel(x, y), s.pixel(0, y));
    for (int left : {19, 43, 67}) {
      int differing = 0;
      for (int y = 2; y <= 17; ++y)
        for (int x = left; x < left + 20; ++x) differing += e.pixel(x, y) != s.pixel(0, y);
      QVERIFY2(differing > 250, qPrintable(QString("face at %1: %2").arg(left).arg(differing)));
    }
  }

  void captionTextTop_data() {
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("top");
    QTest::newRow("12 in 22") << 22 << 12 << 5;
    QTest::newRow("13 in 22: truncates") << 22 << 13 << 4;
    QTest::newRow("as high as the bar") << 22 << 22 << 0;
    QTest::newRow("higher than the bar: toward zero") << 10 << 13 << -1;
  }
  void captionTextTop() {
    QFETCH(int, bar);
    QFETCH(int, text);
    QFETCH(int, top);
    QCOMPARE(TfmMother::CaptionTextTop(bar, text), top);
  }

  void frameAndCaptionBarPixels() {
    TfmAbout about;
    const QImage image = Grab(about);
    QCOMPARE(image.size(), QSize(491, 474));
    const QRgb black = qRgb(0, 0, 0);
    for (int x = 0; x < 491; ++x) {
      QCOMPARE(image.pixel(x, 0), black);
      QCOMPARE(image.pixel(x, 473), black);
    }
    for (int y = 0; y < 474; ++y) {
      QCOMPARE(image.pixel(0, y), black);
      QCOMPARE(image.pixel(490, y), black);
    }
    const QImage strip = QImage(QStringLiteral(":/CAPTION_BMP")).convertToFormat(QImage::Format_RGB32);
    const QImage end = QImage(QStringLiteral(":/CAPTION_BMP1")).convertToFormat(QImage::Format_RGB32);
    // Client pixel (x, y) is image pixel (x + 1, y + 1). The strip stretched over x 0-396
    // (the text aside), the end unscaled from x 397.
    for (int y = 0; y < 22; ++y) {
      for (int x : {0, 1, 2, 3, 4, 5, 100, 250, 396}) QCOMPARE(image.pixel(x + 1, y + 1), strip.pixel(0, y));
      for (int x = 0; x < 92; ++x) QCOMPARE(image.pixel(397 + x + 1, y + 1), end.pixel(x, y));
    }
    // "About" in white from x = 6: nothing white left of it, white within its first columns.
    const QFontMetrics m(about.PaintBox1->font());
    const int top = TfmMother::CaptionTextTop(22, m.height());
    auto whiteIn = [&](int x0, int x1) {
      int n = 0;
      for (int y = 0; y < 22; ++y)
        for (int x = x0; x <= x1; ++x) n += QColor(image.pixel(x + 1, y + 1)).lightness() > 200;
      return n;
    };
    QCOMPARE(whiteIn(0, 5), 0);
    QVERIFY(whiteIn(6, 9) > 0);
    QVERIFY(whiteIn(6, 60) > 30);
    for (int y = 0; y < 22; ++y) {
      if (y >= top && y < top + m.height()) continue;
      for (int x = 6; x <= 60; ++x) QCOMPARE(image.pixel(x + 1, y + 1), strip.pixel(0, y));
    }
    // Below the bar: the picture from client row 22 (its row 8).
    const QImage& picture = about.Image1->Picture;
    for (int x : {0, 100, 488}) QCOMPARE(image.pixel(x + 1, 22 + 1), picture.pixel(x, 8));
  }

  void closeFaceHidesAndTheOthersDoNothing() {
    TfmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.btnMin, Qt::LeftButton);
    QTest::mouseClick(about.btnMax, Qt::LeftButton);
    QVERIFY(about.isVisible());
    QVERIFY(!about.isMinimized() && !about.isMaximized());
    QTest::mouseClick(about.btnClose, Qt::LeftButton);
    QVERIFY(!about.isVisible());

    // Shown modally afterwards, with its picture; the close face ends the modal showing.
    bool shown = false;
    QTimer::singleShot(0, [&] {
      shown = about.isVisible() && !about.Image1->Picture.isNull();
      QTest::mouseClick(about.btnClose, Qt::LeftButton);
    });
    about.exec();
    QVERIFY(shown);
    QVERIFY(!about.isVisible());
  }

  void aLeftPressOnTheBarDragsTheWindow() {
    TfmAbout about;
    int moves = 0;
    about.StartSystemMove = [&] { ++moves; };
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mousePress(about.PaintBox1, Qt::RightButton, {}, QPoint(100, 10));
    QTest::mousePress(about.PaintBox1, Qt::MiddleButton, {}, QPoint(100, 10));
    QCOMPARE(moves, 0);
    QTest::mousePress(about.PaintBox1, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(moves, 1);
    // Not when maximised, and not from the picture below the bar.
    about.setWindowState(Qt::WindowMaximized);
    QTest::mousePress(about.PaintBox1, Qt::LeftButton, {}, QPoint(100, 10));
    about.setWindowState(Qt::WindowNoState);
    QTest::mousePress(about.Image1, Qt::LeftButton, {}, QPoint(20, 100));
    QCOMPARE(moves, 1);
  }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
