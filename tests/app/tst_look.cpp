// What a new user sees of the program's look: the designed faces and their installed
// stand-ins, the help text's lines, the program's icon, the caption and the build date.
#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "app/shell/build_settings.h"
#include "app/shell/mother.h"
#include "app/ui/fonts.h"
#include "app/ui/program_icon.h"
#include "core/shell/build_date.h"
#include "support/program_scratch.h"

using namespace zi516;

// Pixels left free between the build date's last digit and the panel's border.
constexpr int kDatePanelRoom = 3;

namespace {

// The family (in lower case, as the font database keeps it) that actually draws `text`'s first character in
// `font`.
QString FamilyDrawing(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns(0, 1);
  return runs.isEmpty() ? QString() : runs.first().rawFont().familyName().toLower();
}

}  // namespace

class TestLook : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(scratch_.Enter(nullptr)); }

  void songFaceIsTheInstalledSongFont() {
    // scripts/install-deps.sh installs it; without it every "宋体" text falls apart.
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("AR PL UMing CN")),
             "AR PL UMing CN missing: run scripts/install-deps.sh");
    for (int px : {12, 14, 16}) {
      const QFont f = DesignFont(QString::fromUtf8(kSongTi), px);
      QCOMPARE(f.family(), QString::fromUtf8("宋体"));  // asked for by its designed name
      QCOMPARE(QFontInfo(f).family(), QStringLiteral("AR PL UMing CN"));
      // 宋体's metrics: a Chinese character one em wide, a Latin one half an em.
      const QFontMetrics m(f);
      QCOMPARE(m.horizontalAdvance(QString::fromUtf8("固")), px);
#ifdef _WIN32
      // Windows' own rasteriser rounds a Latin advance of the stand-in a pixel down at times.
      QVERIFY2(qAbs(m.horizontalAdvance(QStringLiteral("Ctrl+O")) - 6 * (px / 2)) <= 1,
               qPrintable(QString::number(m.horizontalAdvance(QStringLiteral("Ctrl+O")))));
#else
      QCOMPARE(m.horizontalAdvance(QStringLiteral("Ctrl+O")), 6 * (px / 2));
#endif
      QVERIFY2(m.height() <= px + 1, qPrintable(QString::number(m.height())));
    }
  }

  // Every stroke of the Song face's small sizes reaches the screen: the dot of "37.89" and
  // the brackets of "(KHz)" too, which an unsmoothed outline without hints loses.
  void songFaceDrawsEveryStroke_data() {
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<int>("minInkRows");  // of the px rows, at least
    for (const char* g : {".", ",", "(", ")", "J", "C", "，", "固"}) {
      const QString glyph = QString::fromUtf8(g);
      const bool tall = glyph != QLatin1String(".") && glyph != QLatin1String(",") && glyph != QString::fromUtf8("，");
      QTest::newRow(g) << glyph << (tall ? 50 : 1);  // percent for the tall ones, rows for the others
    }
  }
  void songFaceDrawsEveryStroke() {
    QFETCH(QString, glyph);
    QFETCH(int, minInkRows);
    for (int px : {12, 14, 16}) {
      const QFont f = DesignFont(QString::fromUtf8(kSongTi), px);
      QImage image(4 * px, 2 * px, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter p(&image);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(px / 2, px + px / 2, glyph);
      }
      int rows = 0;
      for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 224;  // smoothed strokes are grey
        rows += ink;
      }
      const int wanted = minInkRows == 1 ? 1 : px * minInkRows / 100;
      QVERIFY2(rows >= wanted, qPrintable(QStringLiteral("%1 px: %2 rows of ink, %3 wanted").arg(px).arg(rows).arg(wanted)));
    }
  }

  void latinFacesDrawLatinPlainAndChineseInSong_data() {
    QTest::addColumn<QString>("face");
    QTest::newRow("MS Sans Serif") << QString::fromLatin1(kMsSansSerif);
    QTest::newRow("Tahoma") << QString::fromLatin1(kTahoma);
  }
  void latinFacesDrawLatinPlainAndChineseInSong() {
    QFETCH(QString, face);
    const QFont f = DesignFont(face, 11);
    QCOMPARE(QFontInfo(f).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(FamilyDrawing(f, QStringLiteral("A")), QStringLiteral("dejavu sans"));
    QCOMPARE(FamilyDrawing(f, QString::fromUtf8("信息")), QStringLiteral("ar pl uming cn"));
  }

  void mappingLivesInOnePlace() {
    QCOMPARE(FaceStandIns(QString::fromUtf8(kSongTi)).first(), QStringLiteral("AR PL UMing CN"));
    QCOMPARE(FaceStandIns(QStringLiteral("simsun")), FaceStandIns(QString::fromUtf8(kSongTi)));
    QCOMPARE(FaceStandIns(QString::fromLatin1(kTahoma)), FaceStandIns(QString::fromLatin1(kMsSansSerif)));
    QVERIFY(FaceStandIns(QStringLiteral("Courier")).isEmpty());
    // Installing again replaces the lists rather than growing them.
    InstallFaceStandIns();
    InstallFaceStandIns();
    QCOMPARE(QFont::substitutes(QString::fromUtf8(kSongTi)).join(QLatin1Char(',')),
             FaceStandIns(QString::fromUtf8(kSongTi)).join(QLatin1Char(',')).toLower());
  }

  void helpTextShowsAllEightLinesWhole() {
    TfmMother w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPlainTextEdit* memo = w.Memo2;
    QCOMPARE(memo->document()->blockCount(), 8);
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QTextCursor last(memo->document()->lastBlock());
    last.movePosition(QTextCursor::EndOfBlock);
    QVERIFY2(memo->cursorRect(last).bottom() < memo->viewport()->height(),
             qPrintable(QStringLiteral("last line ends at %1 of %2")
                            .arg(memo->cursorRect(last).bottom())
                            .arg(memo->viewport()->height())));
    // With the Song font the box keeps close to its designed 127 pixels.
    QVERIFY2(memo->height() >= 127 && memo->height() <= 140, qPrintable(QString::number(memo->height())));
  }

  void programIconHasEverySize() {
    const QIcon icon = ProgramIcon();
    QList<int> sizes;
    for (const QSize& s : icon.availableSizes()) sizes << s.width();
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, ProgramIconSizes());
    for (int size : ProgramIconSizes()) {
      const QImage image = DrawProgramIcon(size);
      QCOMPARE(image.size(), QSize(size, size));
      // A picture, not an empty square: opaque in the middle, transparent in a corner.
      QCOMPARE(qAlpha(image.pixel(size / 3, size / 2)), 255);
      QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
      // Nothing cut off at the top or the right edge, where the infrared arcs go (the
      // smallest sizes' thick pens may touch them).
      if (size >= 48) {
        for (int i = 0; i < size; ++i) {
          QCOMPARE(qAlpha(image.pixel(i, 0)), 0);
          QCOMPARE(qAlpha(image.pixel(size - 1, i)), 0);
        }
      }
    }
    TfmMother w;
    QCOMPARE(w.windowIcon().availableSizes().size(), ProgramIconSizes().size());
  }

  void captionCarriesTheBuildsContactSetting() {
    const QString name = QString::fromUtf8("红外遥控器检测仪(ZI-516)管理软件2019-专业版");
    const QString contact = QString::fromUtf8(kCaptionContact);
    QCOMPARE(TfmMother::Caption(), contact.isEmpty() ? name : name + QLatin1Char(' ') + contact);
    QVERIFY(!TfmMother::Caption().contains(QStringLiteral("0755-0000000")));
  }

  void theBuildDateHasRoomBeforeThePanelsBorder() {
    TfmMother w;
    auto* panel = w.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    QVERIFY(panel != nullptr);
    w.show();  // laid out at its designed width
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The text's last column: the rightmost pixel well darker than the panel's face, inside
    // the frame.
    const int frame = panel->frameWidth();
    const QRgb face = image.pixel(frame + 1, image.height() / 2);
    int last = -1;
    for (int x = frame; x < image.width() - frame; ++x)
      for (int y = frame; y < image.height() - frame; ++y)
        if (qGray(image.pixel(x, y)) < qGray(face) - 60) last = std::max(last, x);
    QVERIFY(last > 0);
    const int room = image.width() - frame - 1 - last;
    QVERIFY2(room >= kDatePanelRoom, qPrintable(QStringLiteral("%1 px of room").arg(room)));
  }

  void statusBarShowsTheBuildsDate() {
    TfmMother w;
    const QString shown = w.StatusPanelText(1);
    QCOMPARE(shown, QStringLiteral("更新:") + QString::fromStdString(BuildDateText(kBuildDate)));
    // A real day, and not after today.
    const QDate built = QDate::fromString(shown.mid(3), QStringLiteral("yyyy.MM.dd"));
    QVERIFY2(built.isValid(), qPrintable(shown));
    QVERIFY(built <= QDate::currentDate());
  }

 private:
  testing_support::ProgramScratch scratch_;
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
