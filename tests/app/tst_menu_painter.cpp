// The owner-drawn menu items, checked pixel by pixel on images (no screen needed).
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

#include "app/ui/fonts.h"
#include "app/ui/menu_painter.h"

using namespace zi516;
using namespace zi516::MenuPainter;

namespace {

// Width of every test image; right-edge checks use kWidth - 1 - k, so they follow this value.
constexpr int kWidth = 200;

// Renders one item into a magenta-filled image, using kSongTi at 12 as the painter's font. Any
// pixel DrawItem leaves untouched stays magenta, so it fails every comparison with the painter's
// colours.
QImage Draw(const Item& item, int height = kItemHeight) {
  QImage image(kWidth, height, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter p(&image);
  // Unsmoothed, so that the text's colours are exact (Windows smooths a stand-in face).
  QFont font = DesignFont(QString::fromUtf8(kSongTi), 12);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  DrawItem(p, QRect(0, 0, kWidth, height), item);
  return image;
}

// Pixels in columns [x0, x1) that are neither of the two given colours.
int Others(const QImage& image, int x0, int x1, QRgb a, QRgb b) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = x0; x < x1; ++x) n += image.pixel(x, y) != a && image.pixel(x, y) != b;
  return n;
}

}  // namespace

class TestMenuPainter : public QObject {
  Q_OBJECT
 private slots:
  // The expected width is the advance of the caption exactly as written, "&X" included, plus 80.
  // The height is always 25, here with a 14-point font rather than Draw's 12.
  void measuresCaptionWithAmpersandPlus80() {
    const QFontMetrics m(DesignFont(QString::fromUtf8(kSongTi), 14));
    const QString caption = QString::fromUtf8("退出(&X)");
    QCOMPARE(MeasureItem(caption, m), QSize(m.horizontalAdvance(caption) + 80, 25));
  }

  void separatorIsTwoLinesInsideBandAndEdge() {
    Item sep;
    sep.caption = QStringLiteral("-");
    const QImage image = Draw(sep, 9);
    // In a 9-pixel rect, 9 / 2 - 1 = 3, so the two separator lines sit on rows 3 and 4.
    const int upper = 9 / 2 - 1;
    for (int x = 0; x < kWidth; ++x) {
      // The lines run from x = 25 + 7 = 32 up to but not including kWidth - 7 = 193. Outside that
      // span, columns below 25 show the icon band and the rest show the item background.
      const bool line = x >= 25 + 7 && x < kWidth - 7;
      QCOMPARE(image.pixel(x, upper), line ? kSeparatorUpper : (x < 25 ? kIconBand : kItemBackground));
      QCOMPARE(image.pixel(x, upper + 1),
               line ? qRgb(255, 255, 255) : (x < 25 ? kIconBand : kItemBackground));
      // Row 0, above the lines, holds only the band and background fill across the whole width.
      QCOMPARE(image.pixel(x, 0), x < 25 ? kIconBand : kItemBackground);
    }
  }

  void selectedItemHasBorderGradientAndRoundedCorners() {
    Item item;
    item.caption = QStringLiteral("A");
    item.selected = true;
    const QImage image = Draw(item);
    // Gives the MenuGradient argument for image rows 1 to 23. The values climb from 0 to 18 with
    // some repeated, so 23 rows use 19 gradient steps.
    const int idx[23] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 13, 14, 15, 16, 17, 18};
    // These columns are clear of the rounded ends: rows 0 and 24 are the border, and the rows
    // between follow the gradient.
    for (int x : {4, 100, kWidth - 5}) {
      QCOMPARE(image.pixel(x, 0), kHighlightBorder);
      QCOMPARE(image.pixel(x, 24), kHighlightBorder);
      for (int row = 1; row <= 23; ++row) QCOMPARE(image.pixel(x, row), MenuGradient(idx[row - 1]));
    }
    // Unset corner pixels keep the band on the left and the background on the right.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(0, 24), QPoint(1, 24), QPoint(0, 23)}) {
      QCOMPARE(image.pixel(p), kIconBand);
      QCOMPARE(image.pixel(kWidth - 1 - p.x(), p.y()), kItemBackground);
    }
    // Columns 0 to 3 on each side, rows 4 to 20 (25 - 8 = 17 rows). The row argument is 12 * i /
    // 16 + 4 in integer division: i = 0 gives 4, i = 8 gives 10, i = 16 gives 16. Both sides use
    // the same values, so the edge is symmetric.
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 25 - 8; ++i) {
        QCOMPARE(image.pixel(k, 4 + i), HighlightEdge(k, 12 * i / 16 + 4));
        QCOMPARE(image.pixel(kWidth - 1 - k, 4 + i), HighlightEdge(k, 12 * i / 16 + 4));
      }
    }
    // On the border rows, the first pixels inside the corner also come from HighlightEdge, at row
    // arguments 0 and 20.
    QCOMPARE(image.pixel(2, 0), HighlightEdge(2, 0));
    QCOMPARE(image.pixel(3, 24), HighlightEdge(3, 20));
    // White text from x = 35, none before.
    const QRgb white = qRgb(255, 255, 255);
    // Columns 25 to 34 give 10 × 25 = 250 pixels, and all of them must be non-white: no text
    // before x = 35. In columns 35 to 46, fewer than all 300 pixels may be non-white, so some
    // white text starts there.
    QCOMPARE(Others(image, 25, 35, white, white), 10 * 25);
    QVERIFY(Others(image, 35, 47, white, white) < 12 * 25);
  }

  void selectedButDisabledIsEmbossedWithoutHighlight() {
    Item item;
    item.caption = QString::fromUtf8("设备设置(&S)");
    item.selected = true;
    item.disabled = true;
    const QImage image = Draw(item);
    // Selected but disabled draws no highlight: row 0 keeps the background instead of the border,
    // and the band on the left is untouched.
    QCOMPARE(image.pixel(100, 0), kItemBackground);
    QCOMPARE(image.pixel(5, 12), kIconBand);
    int grey = 0, white = 0;
    for (int y = 0; y < 25; ++y)
      for (int x = 35; x < kWidth; ++x) {
        grey += image.pixel(x, y) == kDisabledText;
        white += image.pixel(x, y) == qRgb(255, 255, 255);
      }
    // The embossed caption needs both kDisabledText pixels and white pixels in the text area.
    QVERIFY(grey > 20);
    QVERIFY(white > 5);
  }

  // Help context 1 draws a radio glyph and 2 a check box. Context 3 indents without a glyph, and 0
  // neither indents nor draws a glyph.
  void glyphByHelpContext_data() {
    QTest::addColumn<int>("help");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("checked");
    QTest::newRow("radio") << 1 << false << false;
    QTest::newRow("radio checked selected") << 1 << true << true;
    QTest::newRow("check box checked") << 2 << false << true;
    QTest::newRow("check box selected") << 2 << true << false;
    QTest::newRow("3: indent, no glyph") << 3 << false << true;
    QTest::newRow("0: no indent, no glyph") << 0 << false << true;
  }
  void glyphByHelpContext() {
    QFETCH(int, help);
    QFETCH(bool, selected);
    QFETCH(bool, checked);
    Item item;
    item.caption = QStringLiteral("W");
    item.helpContext = help;
    item.selected = selected;
    item.checked = checked;
    const QImage image = Draw(item);
    // The 14 × 14 glyph starts at x = 27. Its top row is 5 when the item is selected and 6
    // otherwise. GlyphPixel takes the kind as help - 1, then column i and row j.
    const int top = selected ? 5 : 6;
    if (help == 1 || help == 2) {
      for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 14; ++j)
          QCOMPARE(image.pixel(27 + i, top + j), GlyphPixel(help - 1, selected, checked, i, j));
    } else {
      const QRgb bg = kItemBackground;
      // Context 3 keeps columns 25 to 46 bare and starts the text at 47. Context 0 starts the text
      // at 35, as in the plain-item test above.
      QCOMPARE(Others(image, 25, help ? 47 : 35, bg, bg), 0);
      QVERIFY(Others(image, help ? 47 : 35, help ? 59 : 47, bg, bg) > 0);
    }
  }

  void glyphsAreTheDescribedPictures() {
    // Check boxes: frame, softened corners, white inside, column and row 13 background.
    QCOMPARE(GlyphPixel(1, false, false, 0, 6), qRgb(122, 112, 99));
    QCOMPARE(GlyphPixel(1, false, false, 0, 0), qRgb(186, 179, 172));
    QCOMPARE(GlyphPixel(1, false, false, 6, 6), qRgb(255, 255, 255));
    QCOMPARE(GlyphPixel(1, false, false, 13, 5), kItemBackground);
    // Integer arithmetic gives 18 * 9 / 22 = 162 / 22 = 7, so a selected check box's right column
    // shows MenuGradient(7) instead of the plain background.
    QCOMPARE(GlyphPixel(1, true, false, 13, 5), MenuGradient(18 * 9 / 22));
    int tick = 0;
    for (int i = 0; i < 14; ++i)
      for (int j = 0; j < 14; ++j) tick += GlyphPixel(1, false, true, i, j) == qRgb(0, 0, 0);
    // A checked box must hold at least 10 pure black pixels somewhere in its 14 × 14 cells.
    QVERIFY(tick >= 10);
    // Radio: white middle, darker ring, black dot when checked, background in the corner.
    QCOMPARE(GlyphPixel(0, false, false, 6, 6), qRgb(255, 255, 255));
    QCOMPARE(GlyphPixel(0, false, true, 6, 6), qRgb(0, 0, 0));
    QCOMPARE(GlyphPixel(0, false, false, 0, 0), kItemBackground);
    // qGray below 160 means the ring pixel left of the centre is clearly darker than the white
    // middle.
    QVERIFY(qGray(GlyphPixel(0, false, false, 1, 6)) < 160);
  }

  void shortcutEndsTwoBlanksBeforeTheEdge() {
    Item item;
    item.caption = QStringLiteral("Open");
    item.shortcut = QStringLiteral("Ctrl+O");
    const QImage image = Draw(item);
    const QFontMetrics m(DesignFont(QString::fromUtf8(kSongTi), 12));
    int rightmost = -1;
    for (int y = 0; y < 25; ++y)
      for (int x = 100; x < kWidth; ++x)
        if (image.pixel(x, y) != kItemBackground) rightmost = std::max(rightmost, x);
    // The shortcut's last inked column must lie in the 5 columns just left of kWidth - blanks. For
    // example, if two blanks measure 12 pixels, that is 183 to 187.
    const int blanks = m.horizontalAdvance(QStringLiteral("  "));
    QVERIFY2(rightmost < kWidth - blanks && rightmost > kWidth - blanks - 6,
             qPrintable(QString::number(rightmost)));
  }

  void anItemThatOpensASubmenuHasAnArrow_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QRgb>("colour");
    // The arrow takes the caption colour: black when plain, white when selected, kDisabledText
    // when disabled.
    QTest::newRow("plain") << false << false << qRgb(0, 0, 0);
    QTest::newRow("selected") << true << false << qRgb(255, 255, 255);
    QTest::newRow("disabled") << false << true << kDisabledText;
  }
  void anItemThatOpensASubmenuHasAnArrow() {
    QFETCH(bool, selected);
    QFETCH(bool, disabled);
    QFETCH(QRgb, colour);
    Item item;
    item.caption = QString::fromUtf8("调试(&D)");
    item.selected = selected;
    item.disabled = disabled;
    const QImage without = Draw(item);
    item.subMenu = true;
    const QImage with = Draw(item);
    // A triangle pointing right: its tip column one pixel, its base 7 rows high.
    const int tip = kWidth - 1 - kArrowTipInset, middle = kItemHeight / 2;
    for (int i = 0; i < kArrowWidth; ++i) {
      const int half = kArrowWidth - 1 - i;
      for (int y = middle - 4; y <= middle + 4; ++y) {
        const bool inside = y >= middle - half && y <= middle + half;
        if (inside) QCOMPARE(with.pixel(tip - half, y), colour);
        else if (!disabled) QCOMPARE(with.pixel(tip - half, y), without.pixel(tip - half, y));
      }
    }
    // Without the arrow, the tip pixel is not the arrow colour, so the arrow really is new.
    QVERIFY(without.pixel(tip, middle) != colour);
    // Nothing else changes: the left part of the item is the same.
    QCOMPARE(with.copy(0, 0, kWidth - 20, kItemHeight), without.copy(0, 0, kWidth - 20, kItemHeight));
  }

  void theMenusSubmenuItemsShowTheArrow() {
    QMainWindow form;
    QMenu* file = form.menuBar()->addMenu(QStringLiteral("File"));
    QAction* open = file->addAction(QString::fromUtf8("下载测试文件到设备"));
    QMenu* recent = file->addMenu(QString::fromUtf8("下载最近的测试文件"));
    recent->addAction(QStringLiteral("a.rcf"));
    // Install is called after the menus are built. The grabbed menu is then polished, so it is
    // measured with the painter's sizes.
    MenuPainter::Install(&form);
    file->ensurePolished();
    const QImage shot = file->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto arrowTip = [&](QAction* a) {
      const QRect g = file->actionGeometry(a);
      return shot.pixel(g.right() - kArrowTipInset, g.top() + g.height() / 2);
    };
    // Probes the arrow tip position in each action's own rect: black only on the item that opens a
    // submenu.
    QCOMPARE(arrowTip(recent->menuAction()), qRgb(0, 0, 0));
    QCOMPARE(arrowTip(open), kItemBackground);
  }

  void installCoversLevelsTwoAndThreeOnly() {
    QMainWindow form;
    QMenu* level1 = form.menuBar()->addMenu(QStringLiteral("File"));
    QAction* open = level1->addAction(QString::fromUtf8("下载测试文件到设备"));
    level1->addSeparator();
    QMenu* level2 = level1->addMenu(QStringLiteral("Recent"));
    QMenu* level3 = level2->addMenu(QStringLiteral("Deeper"));
    level3->addAction(QStringLiteral("x"));
    // Installing on the window covers the menu-bar drop-down and the menu below it, but not a
    // third level. That third level is left on a different style.
    MenuPainter::Install(&form);
    QVERIFY(Installed(level1));
    QVERIFY(Installed(level2));
    QVERIFY(!Installed(level3));
    QVERIFY(level3->style() != level1->style());
    // The drop-down measures its items: 25 high, caption width plus 80.
    level1->ensurePolished();
    const QRect g = level1->actionGeometry(open);
    QCOMPARE(g.height(), 25);
    QVERIFY(g.width() >= QFontMetrics(level1->font()).horizontalAdvance(open->text()) + 80);
    // And draws them: the icon band at the item's left.
    const QImage shot = level1->grab().toImage();
    QCOMPARE(shot.pixel(g.left() + 2, g.top() + 12), kIconBand);
    QCOMPARE(shot.pixel(g.left() + 30, g.top() + 1), kItemBackground);
    // The separator keeps the platform's height and is drawn as the painter's two lines.
    int separatorRows = 0;
    // Column g.left() + 60 crosses the separator. Exactly one row there has kSeparatorUpper, so
    // the separator is drawn by the painter, not by the platform style.
    for (int y = 0; y < shot.height(); ++y) separatorRows += shot.pixel(g.left() + 60, y) == kSeparatorUpper;
    QCOMPARE(separatorRows, 1);
  }

  // The recent-files items are drawn but keep the platform's measure.
  void drawOnlyItemsKeepThePlatformsSize() {
    QMainWindow form;
    QMenu* file = form.menuBar()->addMenu(QStringLiteral("File"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    const QString path = QStringLiteral("/home/user/tests/remote.rcf");
    QAction* entry = recent->addAction(path);
    // DrawOnly is applied before Install. The entry's height then matches an unstyled QMenu with
    // the same text rather than kItemHeight, while the icon band is still drawn.
    MenuPainter::DrawOnly(recent);
    MenuPainter::Install(&form);
    QMenu plain;
    plain.addAction(path);
    recent->ensurePolished();
    plain.ensurePolished();
    const QRect g = recent->actionGeometry(entry);
    QCOMPARE(g.height(), plain.actionGeometry(plain.actions().first()).height());
    QVERIFY(g.height() != kItemHeight);
    // Still the painter's drawing: the icon band at the item's left.
    QVERIFY(Installed(recent));
    QCOMPARE(recent->grab().toImage().pixel(g.left() + 2, g.center().y()), kIconBand);
  }

  // A menu's own style stands for its items' handlers: main-menu items lose theirs to the
  // painter, popup items keep theirs; two levels are covered in both, the next one is not.
  void mainMenusReplaceAndPopupsKeepALookOfTheirOwn_data() {
    QTest::addColumn<bool>("popup");
    QTest::addColumn<bool>("ownStyle");
    QTest::addColumn<bool>("painted");
    QTest::newRow("main menu, plain") << false << false << true;
    QTest::newRow("main menu, own style replaced") << false << true << true;
    QTest::newRow("popup, plain") << true << false << true;
    QTest::newRow("popup, own style kept") << true << true << false;
  }
  void mainMenusReplaceAndPopupsKeepALookOfTheirOwn() {
    QFETCH(bool, popup);
    QFETCH(bool, ownStyle);
    QFETCH(bool, painted);
    // Declared first: the menus go before the style they use.
    std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow form;
    QMenu context;
    // level1: the drop-down (or the popup itself); level2 one below; level3 the next.
    QMenu* level1 = popup ? &context : form.menuBar()->addMenu(QStringLiteral("File"));
    level1->addAction(QStringLiteral("Copy"));
    QMenu* level2 = level1->addMenu(QStringLiteral("More"));
    QMenu* level3 = level2->addMenu(QStringLiteral("Deeper"));
    // When ownStyle is set, all three levels get the Fusion style before Install runs.
    for (QMenu* m : {level1, level2, level3})
      if (ownStyle) m->setStyle(own.get());
    if (popup) {
      MenuPainter::Install(&context);
    } else {
      MenuPainter::Install(&form);
    }
    // For both covered levels, the painter is installed exactly when painted is set. A menu keeps
    // the Fusion style only when it had one and was not painted.
    for (QMenu* m : {level1, level2}) {
      QCOMPARE(Installed(m), painted);
      QCOMPARE(m->style() == own.get(), ownStyle && !painted);
    }
    QVERIFY(!Installed(level3));
    if (ownStyle) QCOMPARE(level3->style(), own.get());
    // level1 shares the window's style only when it was neither painted nor given its own style.
    // In these rows that never happens.
    QCOMPARE(level1->style() == form.style(), !painted && !ownStyle);
    // A painted popup item measures 25 high.
    if (painted) {
      level1->ensurePolished();
      QCOMPARE(level1->actionGeometry(level1->actions().first()).height(), kItemHeight);
    }
  }
};

QTEST_MAIN(TestMenuPainter)
#include "tst_menu_painter.moc"
