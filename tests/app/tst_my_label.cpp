// TMyLabel and TMyCheckBox: properties, AutoSize, alignment, disabled text, the box
// pictures and clicks, checked on rendered images and synthetic mouse events.
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "app/ui/fonts.h"
#include "app/ui/my_check_box.h"
#include "app/ui/my_label.h"

using namespace zi516;

// A class derived under the radio name: a click checks it and never unchecks it.
class TMyRadioBox : public TMyCheckBox {
  Q_OBJECT
 public:
  using TMyCheckBox::TMyCheckBox;
};

namespace other {
class tmyradiobox : public TMyCheckBox {
  Q_OBJECT
 public:
  using TMyCheckBox::TMyCheckBox;
};
}  // namespace other

namespace {

const QColor kBack(10, 200, 30);
const QColor kInk(200, 0, 90);

QFont Sans(int pixels) { return DesignFont(QLatin1String(kMsSansSerif), pixels); }

template <class Control>
void Style(Control& control, const QString& caption, const QFont& font) {
  control.setFont(font);
  QPalette palette = control.palette();
  palette.setColor(QPalette::WindowText, kInk);
  control.setPalette(palette);
  control.SetColor(kBack);
  control.SetCaption(caption);
}

// The caption drawn independently: the top-left of its text cell at `at`, the rest `kBack`.
QImage Reference(QSize size, const QString& caption, const QFont& font, QPoint at, QColor ink) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(kBack);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(QRect(at, QSize(1000, 1000)), Qt::AlignLeft | Qt::AlignTop, caption);
  return image;
}

// Copies `from` into `into` over the columns [x0, x1).
void CopyColumns(const QImage& from, QImage& into, int x0, int x1) {
  for (int y = 0; y < into.height(); ++y)
    for (int x = x0; x < x1; ++x) into.setPixel(x, y, from.pixel(x, y));
}

}  // namespace

class TestMyLabel : public QObject {
  Q_OBJECT
 private slots:
  void defaultsAndSetters() {
    TMyLabel label;
    QCOMPARE(label.ShadowColor(), QColor(Qt::white));
    QVERIFY(label.AutoSize());
    QVERIFY(label.setProperty("ShadowColor", QColor(1, 2, 3)));
    QCOMPARE(label.ShadowColor(), QColor(1, 2, 3));
    QVERIFY(label.setProperty("Caption", QStringLiteral("x")));
    QCOMPARE(label.Caption(), QStringLiteral("x"));

    TMyCheckBox box;
    QCOMPARE(box.ShadowColor(), QColor(Qt::white));
    QVERIFY(!box.Checked());
    QCOMPARE(box.Alignment(), Qt::AlignLeft);
    QVERIFY(box.AutoSize());
    QVERIFY(box.setProperty("Checked", true));
    QVERIFY(box.Checked());
    QVERIFY(box.setProperty("Alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight))));
    QCOMPARE(box.Alignment(), Qt::AlignRight);
    QVERIFY(box.setProperty("ShadowColor", QColor(4, 5, 6)));
    QCOMPARE(box.ShadowColor(), QColor(4, 5, 6));
    // Unless set, the colour is the parent's.
    QWidget parent;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(1, 99, 7));
    parent.setPalette(palette);
    TMyLabel child(&parent);
    QCOMPARE(child.Color(), QColor(1, 99, 7));
  }

  void labelPaintsColourAndCaptionAtOneOne() {
    TMyLabel label;
    const QString caption = QString::fromUtf8("标签 Label");
    Style(label, caption, DesignFont(QString::fromUtf8(kSongTi), 12));
    label.SetAutoSize(false);
    label.resize(90, 16);
    QCOMPARE(label.Render(), Reference({90, 16}, caption, label.font(), {1, 1}, kInk));
  }

  void labelAutoSizeIsTheCaptionsExtent() {
    TMyLabel label;
    Style(label, QStringLiteral("Menu"), Sans(11));
    QCOMPARE(label.size(), QSize(30, 13));
    label.setFont(Sans(14));
    const QFontMetrics m(Sans(14));
    QCOMPARE(label.size(), QSize(m.horizontalAdvance(QStringLiteral("Menu")), m.height()));
    label.SetAutoSize(false);
    label.resize(200, 40);
    label.SetCaption(QStringLiteral("Longer caption"));
    QCOMPARE(label.Render().size(), QSize(200, 40));
  }

  // An auto-sized label or check box is not squeezed by a layout short of room.
  void autoSizeHoldsInALayout() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new TMyLabel;
    auto* box = new TMyCheckBox;
    Style(*label, QStringLiteral("Menu"), Sans(11));
    Style(*box, QStringLiteral("Menu"), Sans(11));
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(new QWidget);
    window.show();
    window.resize(10, 10);
    layout->activate();
    QCOMPARE(label->size(), QSize(30, 13));
    QCOMPARE(box->size(), QSize(45, 15));
    label->SetCaption(QStringLiteral("Menu Menu"));
    layout->activate();
    QCOMPARE(label->size(), QSize(QFontMetrics(Sans(11)).horizontalAdvance(QStringLiteral("Menu Menu")), 13));
  }

  // Caption width + 15 by caption height, raised to 15.
  void checkBoxAutoSize_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("measured");
    QTest::addColumn<QSize>("size");
    QTest::newRow("30 x 13 becomes 45 x 15")
        << Sans(11) << QStringLiteral("Menu") << QSize(30, 13) << QSize(45, 15);
    QTest::newRow("taller than 15 keeps its height")
        << Sans(14) << QStringLiteral("Menu") << QSize(38, 16) << QSize(53, 16);
    QTest::newRow("empty caption: the box alone") << Sans(11) << QString() << QSize(0, 13) << QSize(15, 15);
  }
  void checkBoxAutoSize() {
    QFETCH(QFont, font);
    QFETCH(QString, caption);
    QFETCH(QSize, measured);
    QFETCH(QSize, size);
    const QFontMetrics m(font);
#ifdef _WIN32
    // Windows rasterises the same font by its own rules, a pixel apart at some sizes: the
    // box follows what it measures there.
    const QSize shift = QSize(m.horizontalAdvance(caption), m.height()) - measured;
    measured += shift;
    size += shift;
#endif
    QCOMPARE(QSize(m.horizontalAdvance(caption), m.height()), measured);  // the font as installed
    TMyCheckBox box;
    box.resize(300, 50);
    Style(box, caption, font);
    QCOMPARE(box.size(), size);
    box.resize(300, 50);  // a paint sets it again
    QCOMPARE(box.Render().size(), size);
    box.SetAutoSize(false);
    box.resize(300, 50);
    QCOMPARE(box.Render().size(), QSize(300, 50));
  }

  // The box at the left with the caption from x = 14, or in the rightmost 12 columns with
  // the caption from x = 0; the picture one row down from the top.
  void checkBoxAlignment_data() {
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("boxLeft");
    QTest::addColumn<int>("textX");
    QTest::newRow("left") << Qt::Alignment(Qt::AlignLeft) << false << 0 << 14;
    QTest::newRow("left, checked") << Qt::Alignment(Qt::AlignLeft) << true << 0 << 14;
    QTest::newRow("right") << Qt::Alignment(Qt::AlignRight) << true << 88 << 0;
    QTest::newRow("centre: as right") << Qt::Alignment(Qt::AlignHCenter) << false << 88 << 0;
  }
  void checkBoxAlignment() {
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, checked);
    QFETCH(int, boxLeft);
    QFETCH(int, textX);
    TMyCheckBox box;
    const QString caption = QString::fromUtf8("选项 A");
    Style(box, caption, DesignFont(QString::fromUtf8(kSongTi), 12));
    box.SetAutoSize(false);
    box.resize(100, 15);
    box.SetAlignment(alignment);
    box.SetCheck(checked);
    const QImage image = box.Render();
    QImage expected = Reference({100, 15}, caption, box.font(), {textX, 1}, kInk);
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) expected.setPixel(boxLeft + i, 1 + j, CheckBoxGlyphPixel(checked, i, j));
    QCOMPARE(image, expected);
    // The caption reaches under the box only where the box does not cover it.
    if (textX == 0) {
      QImage noBox = Reference({100, 15}, caption, box.font(), {0, 1}, kInk);
      CopyColumns(image, noBox, boxLeft, 100);
      QCOMPARE(image, noBox);
    }
  }

  void disabledCaptionIsEmbossed() {
    TMyCheckBox box;
    const QString caption = QString::fromUtf8("不可用");
    QFont crisp = DesignFont(QString::fromUtf8(kSongTi), 12);
    crisp.setStyleStrategy(QFont::NoAntialias);  // pure colours (Windows smooths a stand-in)
    Style(box, caption, crisp);
    box.setEnabled(false);
    const QImage image = box.Render();
    QImage expected = Reference(box.size(), caption, box.font(), {15, 2}, Qt::white);
    {
      QPainter p(&expected);
      p.setFont(box.font());
      p.setPen(QColor(128, 128, 128));
      p.drawText(QRect(14, 1, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, caption);
    }
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) expected.setPixel(i, 1 + j, CheckBoxGlyphPixel(false, i, j));
    QCOMPARE(image, expected);
    // Both colours show: the grey text and its white edge.
    bool white = false, grey = false;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 14; x < image.width(); ++x) {
        white |= image.pixel(x, y) == qRgb(255, 255, 255);
        grey |= image.pixel(x, y) == qRgb(128, 128, 128);
      }
    }
    QVERIFY(white && grey);
  }

  void boxPictures() {
    const QRgb border = qRgb(28, 81, 128);
    const QRgb tick = qRgb(33, 161, 33);
    int ticks = 0;
    for (int i = 0; i < 12; ++i) {
      for (int j = 0; j < 12; ++j) {
        const bool edge = i == 0 || j == 0 || i == 11 || j == 11;
        for (bool checked : {false, true}) QCOMPARE(CheckBoxGlyphPixel(checked, i, j) == border, edge);
        if (i == 10 && j > 0 && j < 11) QCOMPARE(CheckBoxGlyphPixel(false, i, j), qRgb(205, 215, 223));
        QVERIFY(CheckBoxGlyphPixel(false, i, j) != tick);
        ticks += CheckBoxGlyphPixel(true, i, j) == tick;
        // The white edge lies right under the tick's right arm.
        if (CheckBoxGlyphPixel(true, i, j) == qRgb(255, 255, 255))
          QCOMPARE(CheckBoxGlyphPixel(true, i - 1, j), tick);
      }
    }
    QVERIFY(ticks >= 12);
    // The face lightens downwards.
    QVERIFY(qRed(CheckBoxGlyphPixel(false, 5, 2)) < qRed(CheckBoxGlyphPixel(false, 5, 8)));
  }

  void radioClassNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("radio");
    QTest::newRow("exact") << QByteArray("TMyRadioBox") << true;
    QTest::newRow("any case") << QByteArray("tmyRADIObox") << true;
    QTest::newRow("in a namespace") << QByteArray("app::forms::TMyRadioBox") << true;
    QTest::newRow("check box") << QByteArray("zi516::TMyCheckBox") << false;
    QTest::newRow("longer") << QByteArray("TMyRadioBoxEx") << false;
    QTest::newRow("shorter") << QByteArray("MyRadioBox") << false;
  }
  void radioClassNames() {
    QFETCH(QByteArray, name);
    QFETCH(bool, radio);
    QCOMPARE(IsRadioBoxClassName(name.constData()), radio);
  }

  // A click toggles a check box, checks a radio box for good, and then signals OnClick.
  void clicks() {
    TMyCheckBox box;
    TMyRadioBox radio;
    other::tmyradiobox lower;
    for (TMyCheckBox* control :
         {&box, static_cast<TMyCheckBox*>(&radio), static_cast<TMyCheckBox*>(&lower)}) {
      Style(*control, QStringLiteral("Menu"), Sans(11));
      control->show();
      const bool toggles = control == &box;
      QList<bool> seen;  // Checked as OnClick sees it
      connect(control, &TMyCheckBox::OnClick, control, [&seen, control](QObject* sender) {
        QCOMPARE(sender, control);
        seen << control->Checked();
      });
      QTest::mouseClick(control, Qt::LeftButton, {}, {20, 7});
      QTest::mouseClick(control, Qt::LeftButton, {}, {3, 3});
      QCOMPARE(seen, toggles ? QList<bool>({true, false}) : QList<bool>({true, true}));
      // Not clicks: another button, or a release off the control.
      QTest::mouseClick(control, Qt::RightButton, {}, {20, 7});
      QTest::mousePress(control, Qt::LeftButton, {}, {20, 7});
      QTest::mouseRelease(control, Qt::LeftButton, {}, {20, 70});
      QCOMPARE(seen.size(), 2);
    }
  }
};

QTEST_MAIN(TestMyLabel)
#include "tst_my_label.moc"
