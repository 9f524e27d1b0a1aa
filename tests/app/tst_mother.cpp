// The main window: its menu, status bar, help text, list, timer, handlers and the
// application's exception boxes.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <stdexcept>

#include "app/shell/application.h"
#include "app/shell/dialogs.h"
#include "app/shell/glyphs.h"
#include "app/shell/mother.h"
#include "app/shell/screen_area.h"
#include "app/shell/single_instance.h"
#include "app/ui/menu_painter.h"
#include "app/ui/newabout.h"
#include "core/base/tick.h"
#include "core/shell/build_date.h"
#include "support/program_scratch.h"

using namespace zi516;

// Stands in for the desktop: records what the program asks it to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Every URL handed to the handler, in the order the requests arrived.
  QList<QUrl> opened;
 public slots:
  // The slot name must match the "open" string passed to QDesktopServices::setUrlHandler below.
  void open(const QUrl& url) { opened.append(url); }
};

class TestMother : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Runs before each test, and the test stops unless scratch_.Enter succeeds.
    QVERIFY(scratch_.Enter(nullptr));
    qunsetenv("ZI516_DEBUG");  // the debug menu stays hidden unless a test asks for it
  }

  // A glyph of -1 means the action must have no glyphIndex property. visible is the action's own
  // visibility after construction.
  void menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<bool>("visible");
    auto row = [](const char* name, const char* caption, QKeySequence key, int glyph, bool visible) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << key << glyph
                          << visible;
    };
    row("menuFile", "文件(&F)", {}, -1, true);
    row("menuOpen", "下载测试文件到设备", QKeySequence(Qt::CTRL | Qt::Key_O), 7, true);
    row("menuClose", "上载测试文件保存到电脑", {}, -1, true);
    row("menuReopen", "下载最近的测试文件", {}, -1, true);
    row("menuExit", "退出(&X)", {}, 8, true);
    row("N21", "设备(&D)", {}, -1, true);
    row("menuSystemSetup", "系统设置", {}, -1, false);
    row("menuDeviceSetup", "设备设置(&S)", {}, 12, false);
    row("menuViewDeviceInfo", "设备信息(&I)", {}, 23, true);
    row("menuDebug", "调试(&D)", {}, -1, false);
    row("menuUpdate", "更新固件", {}, -1, true);
    row("N1", "信息窗", {}, -1, true);
    row("N2", "读取状态", {}, -1, true);
    row("H1", "帮助(&H)", {}, -1, true);
    row("N6", "帮助(说明书)", QKeySequence(Qt::Key_F1), 21, true);
    row("menuAbout", "关于(&A)...", {}, 6, true);
  }
  void menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(int, glyph);
    QFETCH(bool, visible);
    TfmMother w;
    // Each objectName must match exactly one QAction in the window.
    const QList<QAction*> found = w.findChildren<QAction*>(name);
    QCOMPARE(found.size(), 1);
    QAction* a = found.first();
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(a->property("glyphIndex").isValid() ? a->property("glyphIndex").toInt() : -1, glyph);
    if (glyph >= 0) {
      // The icon and the ImageList3 entry are both converted to ARGB32, so only their pixels are
      // compared, not their storage formats.
      QCOMPARE(a->icon().pixmap(kGlyphSize, kGlyphSize).toImage().convertToFormat(QImage::Format_ARGB32),
               w.ImageList3.at(glyph).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    QCOMPARE(a->isVisible(), visible);
  }

  void menuOrderAndWhatTheUserSees() {
    TfmMother w;
    // Lists objectNames in menu order, optionally only the visible ones. Separators are included,
    // so their position is checked too.
    auto names = [](const QList<QAction*>& actions, bool visibleOnly) {
      QStringList out;
      for (QAction* a : actions) {
        if (!visibleOnly || a->isVisible()) out << a->objectName();
      }
      return out;
    };
    QCOMPARE(names(w.menuBar()->actions(), false), QStringList({"menuFile", "N21", "H1"}));
    QCOMPARE(names(w.menuFile->actions(), false),
             QStringList({"menuOpen", "menuClose", "N10", "menuReopen", "N11", "menuCheckList", "menuSaveCaptures",
                          "menuOpenDataFolder", "N3", "menuExit"}));
    QVERIFY(w.N10->isSeparator() && w.N3->isSeparator() && w.N7->isSeparator());
    // Index 4 is N11 in the list above, so N11 must be a separator as well.
    QVERIFY(w.menuFile->actions().at(4)->isSeparator());
    QCOMPARE(names(w.N21->actions(), false),
             QStringList({"menuSystemSetup", "menuDeviceSetup", "menuViewDeviceInfo", "menuDebug"}));
    // The device menu shows only the device information.
    QCOMPARE(names(w.N21->actions(), true), QStringList({"menuViewDeviceInfo"}));
    QCOMPARE(names(w.menuDebug->actions(), false), QStringList({"menuUpdate", "N1", "N2"}));
    QCOMPARE(names(w.H1->actions(), false), QStringList({"N6", "N7", "menuAbout"}));
  }

  // Only the exact value "1" shows the menu. A null QByteArray stands for the variable not being
  // set at all.
  void debugMenuOnlyForServiceStaff_data() {
    QTest::addColumn<QByteArray>("value");  // of ZI516_DEBUG; null: not set
    QTest::addColumn<bool>("shown");
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("yes") << QByteArray("yes") << false;
  }
  void debugMenuOnlyForServiceStaff() {
    QFETCH(QByteArray, value);
    QFETCH(bool, shown);
    if (value.isNull()) {
      qunsetenv("ZI516_DEBUG");
    } else {
      qputenv("ZI516_DEBUG", value);
    }
    TfmMother w;
    // The menu is already built by now, so unsetting the variable here does not change the result.
    // It also keeps the variable from reaching later tests.
    qunsetenv("ZI516_DEBUG");
    QCOMPARE(w.menuDebug->menuAction()->isVisible(), shown);
    // Its three commands are there either way; only the menu is hidden.
    for (QAction* a : w.menuDebug->actions()) QVERIFY(a->isVisible());
  }

  void glyphsAreDistinctPictures() {
    const QList<QPixmap> list = MakeImageList();
    // Exactly 39 glyphs, each 16 × 16, with at least 30 of its 256 pixels non-transparent. Every
    // pair is compared, which is 741 comparisons.
    QCOMPARE(list.size(), 39);
    QList<QImage> images;
    for (const QPixmap& p : list) {
      QCOMPARE(p.size(), QSize(16, 16));
      images << p.toImage().convertToFormat(QImage::Format_ARGB32);
    }
    for (int i = 0; i < images.size(); ++i) {
      int opaque = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) opaque += qAlpha(images[i].pixel(x, y)) > 0;
      QVERIFY2(opaque >= 30, qPrintable(QString("glyph %1 nearly empty").arg(i)));
      for (int j = 0; j < i; ++j) {
        QVERIFY2(images[i] != images[j], qPrintable(QString("glyphs %1 and %2 equal").arg(j).arg(i)));
      }
    }
    // Indexes just outside 0 to 38 give a null pixmap.
    QVERIFY(DrawGlyph(39).isNull());
    QVERIFY(DrawGlyph(-1).isNull());
  }

  void statusBarPanels() {
    // Must be set before the window is built, because the first device check runs in its
    // constructor.
    qputenv("ZI516_DEVICE", "hid");  // no instrument attached
    TfmMother w;
    // The first device check runs while the window is built.
    QCOMPARE(w.StatusPanelText(0), QString::fromUtf8("设备未连接"));
    // Panel 1 shows the build date text derived from this test's own __DATE__.
    QCOMPARE(w.StatusPanelText(1),
             QString::fromUtf8("更新:") + QString::fromStdString(BuildDateText(__DATE__)));
    QCOMPARE(w.StatusPanelText(2), QString::fromUtf8("自动测试机模式采样灵敏度：0.5V"));
    const QList<QLabel*> panels = w.StatusBar1->findChildren<QLabel*>();
    QCOMPARE(panels.size(), 3);
    QCOMPARE(panels[0]->width(), 100);
    QCOMPARE(panels[1]->width(), 100);
    w.SetStatusPanelText(0, QString::fromUtf8("设备已连接"));
    QCOMPARE(panels[0]->text(), QString::fromUtf8("设备已连接"));
    // Set before the out-of-range write and never reset, so later tests in this run see
    // ZI516_DEVICE=sim.
    qputenv("ZI516_DEVICE", "sim");
    // Index 3 is past the three panels: the write is ignored and the read returns an empty string.
    w.SetStatusPanelText(3, QStringLiteral("ignored"));
    QCOMPARE(w.StatusPanelText(3), QString());
    QCOMPARE(w.StatusBar1->height(), 19);
  }

  void helpTextExactly() {
    TfmMother w;
    const QStringList expected = {
        QString::fromUtf8("固件更新方法："),
        QString::fromUtf8("    运行本软件，用USB线连接ZI-516到电脑，ZI-516不用插电源，由USB供电，软件会提"),
        QString::fromUtf8("示"),
        QString::fromUtf8("更新固件，选择确定更新就可以，更新完后可以需重新录码。"),
        QString::fromUtf8("    如果没有提示拔下USB再插一次，如果已经是最新固件，也不会提示更新。"),
        QString::fromUtf8("    如果更新失败开不了机，可以同时按住“选择”键和“自动/+”键重新上电，再次更"),
        QString::fromUtf8("新"),
        QString::fromUtf8("。"),
    };
    // Splitting on '\n' must give exactly these eight lines, with the manual line breaks and
    // indents kept.
    QCOMPARE(w.Memo2->toPlainText().split(QLatin1Char('\n')), expected);
    QVERIFY(w.Memo2->isReadOnly());
    // 127 as designed, or a little more where the font's eight lines need it.
    QVERIFY(w.Memo2->height() >= 127);
    QCOMPARE(w.Memo2->font().family(), QString::fromUtf8("宋体"));
    QCOMPARE(w.Memo2->font().pixelSize(), 16);
    QCOMPARE(w.font().family(), QString::fromUtf8("宋体"));
    QCOMPARE(w.font().pixelSize(), 14);
    QVERIFY(w.windowTitle().startsWith(QString::fromUtf8("红外遥控器检测仪(ZI-516)管理软件2019-专业版")));
  }

  void codeListColumns() {
    TfmMother w;
    QTreeWidget* list = w.ListView3;
    const QStringList titles = {QString::fromUtf8("格式"), QStringLiteral("载波(KHz)"),
                                QString::fromUtf8("信号幅度(V)"), QString::fromUtf8("全码")};
    // The four widths in pixels, matching the titles in the same order.
    const int widths[] = {150, 80, 100, 300};
    QCOMPARE(list->columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(list->headerItem()->text(i), titles[i]);
      QCOMPARE(list->columnWidth(i), widths[i]);
    }
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // A selected row stays marked without focus.
    QCOMPARE(list->palette().color(QPalette::Inactive, QPalette::Highlight),
             list->palette().color(QPalette::Active, QPalette::Highlight));
  }

  // The context menu: copy as tab-separated text, export as CSV (the monitor's columns),
  // select all and clear; rows keep their arrival time.
  void codeListCopyExportAndClear() {
    TfmMother w;
    QTreeWidget* list = w.ListView3;
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // In the program's menu look: measured 25-pixel items.
    QVERIFY(MenuPainter::Installed(w.codeListMenu));
    w.codeListMenu->ensurePolished();
    QCOMPARE(w.codeListMenu->actionGeometry(w.actCopyRows).height(), MenuPainter::kItemHeight);
    list->clear();
    // The carrier is stored in hundredths of kHz and the amplitude in thousandths of V. So 3800 is
    // shown as 38.00, 2500 as 2.50, and 90 as 0.09.
    w.AddCodeRow(CodeRecord{3800, 2500, "NEC", "00FF-A25D"});
    // 0xFFFF marks an unmeasured carrier, which is exported as an empty field.
    w.AddCodeRow(CodeRecord{0xFFFF, 1234, "\xB8\xF1\xCA\xBD", "a,b\"c"});  // 格式, quotes in CSV
    w.AddCodeRow(CodeRecord{3600, 90, "RC5", "0x0C"});
    // Each row stores its arrival time under kArrivalRole as yyyy-MM-dd hh:mm:ss.zzz. The copy and
    // export below both reuse that stored text.
    const QString time = list->topLevelItem(0)->data(0, kArrivalRole).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                .match(time)
                .hasMatch());
    // The clipboard copy uses the locale's decimal point, while the CSV below always uses '.'.
    const QString sep = QLocale().decimalPoint();

    // Rows 2 and 0 are selected in that order. The copy lists them in list order, with a Chinese
    // header row, tab separators and '\n' line ends.
    list->topLevelItem(2)->setSelected(true);  // picked out of order: copied in list order
    list->topLevelItem(0)->setSelected(true);
    w.actCopyRows->trigger();
    const QString t2 = list->topLevelItem(2)->data(0, kArrivalRole).toString();
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromUtf8("时间\t格式\t载波(KHz)\t信号幅度(V)\t全码\n") + time + "\tNEC\t38" + sep +
                 "00\t2" + sep + "50\t00FF-A25D\n" + t2 + "\tRC5\t36" + sep + "00\t0" + sep + "09\t0x0C\n");

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Two selected rows: the selection is exported.
    dialogs.AnswerFile(dir.filePath("sel.csv"));
    w.actExportRows->trigger();
    QFile sel(dir.filePath("sel.csv"));
    QVERIFY(sel.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(sel.readAll()), "time,format,carrier_khz,amplitude_v,full_code\r\n" + time +
                                                   ",NEC,38.00,2.50,00FF-A25D\r\n" + t2 +
                                                   ",RC5,36.00,0.09,0x0C\r\n");
    // One selected row: the whole list, texts as UTF-8, an unmeasured carrier empty.
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    dialogs.AnswerFile(dir.filePath("all.csv"));
    w.actExportRows->trigger();
    QFile all(dir.filePath("all.csv"));
    QVERIFY(all.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = all.readAll().split('\n');
    // Five parts: the header, three rows, and one empty part after the final '\n'.
    QCOMPARE(lines.size(), 5);  // header, three rows, nothing after the last line end
    // The second data row has an empty carrier and 1234 shown as 1.23. Its code contains a comma
    // and a quote, so it is wrapped in quotes and the quote is doubled.
    QVERIFY(lines[2].endsWith(QString::fromUtf8(",格式,,1.23,\"a,b\"\"c\"\r").toUtf8()));
    // The export dialog receives the filter in its pipe-separated form.
    QCOMPARE(dialogs.calls().last().settings.filter,
             QStringLiteral("CSV Files(*.CSV)|*.CSV|All Files(*.*)|*.*"));
    // A cancelled dialog writes nothing.
    w.actExportRows->trigger();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    w.actSelectAllRows->trigger();
    QCOMPARE(list->selectedItems().size(), 3);
    w.actClearRows->trigger();
    QCOMPARE(list->topLevelItemCount(), 0);
  }

  void timerTicksOnceThenStops() {
    TfmMother w;
    QVERIFY(w.Timer1->isActive());
    // It fires after 1000 ms. The wait allows up to 3 s for that tick, then another 1.3 s must
    // pass without a second one.
    QCOMPARE(w.Timer1->interval(), 1000);
    QSignalSpy ticks(w.Timer1, &QTimer::timeout);
    QVERIFY(ticks.wait(3000));
    QVERIFY(!w.Timer1->isActive());
    QTest::qWait(1300);
    QCOMPARE(ticks.size(), 1);
  }

  void firstPlaceCentredAndKeptOnTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // The window is 660 × 577 outside. (1920 - 660) / 2 = 630 and (1040 - 577) / 2 = 231, with the
    // half pixel dropped.
    QTest::newRow("1920 x 1040: centred") << QRect(0, 0, 1920, 1040) << QRect(630, 231, 660, 577);
    QTest::newRow("fits exactly") << QRect(0, 0, 660, 577) << QRect(0, 0, 660, 577);
    // 200% on 1920 × 1080 with a 24-pixel panel; QT_SCALE_FACTOR=2 on 1280 × 1024.
    QTest::newRow("960 x 516 below a panel") << QRect(0, 24, 960, 516) << QRect(150, 24, 660, 516);
    QTest::newRow("640 x 512") << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 512);
    // The second screen has a negative origin: -800 + (800 - 660) / 2 = -730, and (600 - 577) / 2
    // = 11.
    QTest::newRow("second screen, left of the first") << QRect(-800, 0, 800, 600) << QRect(-730, 11, 660, 577);
    // A spare pixel in each direction gives 1 / 2 = 0, so the window stays at the area's top-left
    // corner.
    QTest::newRow("odd remainder") << QRect(10, 10, 661, 578) << QRect(10, 10, 660, 577);
  }
  void firstPlaceCentredAndKeptOnTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect placed = CentredInside(QSize(TfmMother::kOuterWidth, TfmMother::kOuterHeight), available);
    QCOMPARE(placed, expected);
    QVERIFY(available.contains(placed));
  }

  void dialogSettings() {
    TfmMother w;
    QCOMPARE(w.SaveDialog1.filter, QStringLiteral("ZI-516 Files(*.RCF)|*.RCF|All Files(*.*)|*.*"));
    QCOMPARE(w.SaveDialog1.defaultExt, QStringLiteral(".RCF"));
    // Unlike the save dialog, the open dialog has two blanks before "Files" and "*.RCF" as its
    // extension. These exact strings are pinned here.
    QCOMPARE(w.OpenDialog1.filter, QStringLiteral("ZI-516  Files(*.RCF)|*.RCF|All Files(*.*)|*.*"));
    QCOMPARE(w.OpenDialog1.defaultExt, QStringLiteral("*.RCF"));
  }

  void fileFilterConversion_data() {
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QString>("qt");
    // Each "description|pattern" pair becomes "description (pattern)", and the pairs are joined
    // with ";;". A trailing description without a pattern is dropped.
    QTest::newRow("two pairs") << "ZI-516 Files(*.RCF)|*.RCF|All Files(*.*)|*.*"
                               << "ZI-516 Files(*.RCF) (*.RCF);;All Files(*.*) (*.*)";
    QTest::newRow("one pair") << "Text|*.txt"
                              << "Text (*.txt)";
    QTest::newRow("dangling description") << "Text|*.txt|Lonely"
                                          << "Text (*.txt)";
    QTest::newRow("empty") << ""
                           << "";
  }
  void fileFilterConversion() {
    QFETCH(QString, pipe);
    QFETCH(QString, qt);
    QCOMPARE(Dialogs::QtFileFilter(pipe), qt);
  }

  void defaultSuffix_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("suffix");
    // A leading "." or "*." is removed, so all three forms give "RCF", and an empty extension
    // gives an empty suffix.
    QTest::newRow("dotted") << ".RCF"
                            << "RCF";
    QTest::newRow("pattern") << "*.RCF"
                             << "RCF";
    QTest::newRow("bare") << "RCF"
                          << "RCF";
    QTest::newRow("none") << ""
                          << "";
  }
  void defaultSuffix() {
    QFETCH(QString, ext);
    QFETCH(QString, suffix);
    QCOMPARE(Dialogs::QtDefaultSuffix(ext), suffix);
  }

  void helpOpensManualOnlyWhenPresent() {
    QTemporaryDir cwd;
    const QString saved = QDir::currentPath();
    // Starts in an empty temporary directory, so the manual file does not exist until it is
    // created below.
    QVERIFY(QDir::setCurrent(cwd.path()));
    UrlRecorder desktop;
    // Sends every file URL that QDesktopServices opens to desktop.open instead of the real
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    TfmMother w;
    w.N6->trigger();
    QCOMPARE(desktop.opened.size(), 0);
    QFile manual(cwd.filePath(TfmMother::ManualFileName()));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.close();
    w.N6->trigger();
    // The handler and the working directory are restored before the checks. A failing QCOMPARE
    // returns from the test and would otherwise leave them changed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDir::setCurrent(saved);
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.opened.first().toLocalFile(), QFileInfo(manual).absoluteFilePath());
    QVERIFY(desktop.opened.first().toLocalFile().endsWith(QString::fromUtf8("ZI-516使用说明书.pdf")));
  }

  void aboutIsTheSplashShownModally() {
    TfmAbout about;
    // The window reaches the splash through the global fmAbout, so it must point at this dialog
    // while the menu command runs.
    fmAbout = &about;
    QCOMPARE(about.size(), QSize(491, 474));
    QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(about.windowFlags() & Qt::WindowStaysOnTopHint);
    TfmMother w;
    bool sawModal = false;
    // A zero-delay timer runs inside the modal loop that trigger() starts. It records whether the
    // about box is the active modal widget, then ends the loop with done(0).
    QTimer::singleShot(0, [&] {
      sawModal = about.isVisible() && about.isModal() && QApplication::activeModalWidget() == &about;
      about.done(0);
    });
    w.menuAbout->trigger();
    // Cleared before the checks, so a failing check cannot leave fmAbout pointing at a local about
    // to be destroyed.
    fmAbout = nullptr;
    QVERIFY(sawModal);
    QVERIFY(!about.isVisible());
  }

  void firstShowWaitsOutTheSplash() {
    TfmAbout about;
    fmAbout = &about;
    about.show();
    // The splash counts as just shown, so the window's first show must wait until it has been up
    // at least 2000 ms.
    about.SplashShownTick = TickCount();
    TfmMother w;
    w.show();
    const uint32_t waited = TickDiff(TickCount(), about.SplashShownTick);
    const bool splashHidden = !about.isVisible();
    // A splash up longer than the minimum goes at once on the first show.
    TfmAbout late;
    fmAbout = &late;
    late.show();
    // This splash counts as up for 5000 ms already, so the first show hides it without waiting.
    late.SplashShownTick = TickCount() - 5000;
    TfmMother w2;
    w2.show();
    fmAbout = nullptr;
    QVERIFY2(waited >= 2000, qPrintable(QString::number(waited)));
    QVERIFY(splashHidden);
    QVERIFY(!late.isVisible());
    QCOMPARE(w.frameGeometry().size(), QSize(660, 577));
  }

  void exitClosesTheWindow() {
    TfmMother w;
    w.show();
    QVERIFY(w.isVisible());
    w.menuExit->trigger();
    QVERIFY(!w.isVisible());
  }

  void installDir_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QByteArray>("dir");
    // The result is the directory as bytes, including its trailing slash. A bare file name gives
    // an empty result.
    QTest::newRow("absolute") << "/opt/zi516/bin/zi516" << QByteArray("/opt/zi516/bin/");
    QTest::newRow("root") << "/zi516" << QByteArray("/");
    QTest::newRow("no directory") << "zi516" << QByteArray("");
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/用户/zi516") << QByteArray("/home/用户/");
  }
  void installDir() {
    QFETCH(QString, exe);
    QFETCH(QByteArray, dir);
    QCOMPARE(QByteArray::fromStdString(InstallDirOf(exe)), dir);
  }

  void escapingExceptionsAreShownCaptionedWithTheTitle() {
    ScriptedDialogs dialogs;
    // GuardExceptions returns the callable's value, or the fallback if it throws. A std::exception
    // shows what() as the text, any other thrown value shows empty text, and both use the caption
    // "ZI-516".
    QCOMPARE(GuardExceptions([] { return 7; }, 0), 7);
    QCOMPARE(dialogs.calls().size(), 0);
    QCOMPARE(GuardExceptions([]() -> int { throw std::runtime_error("boom"); }, 0), 0);
    QCOMPARE(GuardExceptions([]() -> int { throw 42; }, 3), 3);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("boom"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[1].text, QString());
    QCOMPARE(dialogs.calls()[1].caption, QStringLiteral("ZI-516"));
  }

  void exceptionInEventHandlerKeepsTheLoopGoing() {
    ScriptedDialogs dialogs;
    bool later = false;
    // The throw escapes a timer slot into the event loop. The program's TApplication must show it
    // and keep running, so the 20 ms timer still fires.
    QTimer::singleShot(0, [] { throw std::runtime_error("handler failed"); });
    QTimer::singleShot(20, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("handler failed"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
  }

  void aShortMessageIsWideEnoughForItsCaption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("file missing") << QString::fromUtf8("文件不存在") << QString::fromLatin1(kApplicationTitle);
    QTest::newRow("long caption") << QString::fromUtf8("已是最新固件")
                                  << QString::fromUtf8("红外遥控器检测仪(ZI-516)管理软件2019-专业版");
  }
  void aShortMessageIsWideEnoughForItsCaption() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    int shownWidth = -1, wanted = -1;
    QString shownCaption;
    // The real box: looked at from inside its own event loop, then closed.
    QTimer::singleShot(0, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shownWidth = box->width();
        shownCaption = box->windowTitle();
        wanted = Dialogs::MessageBoxMinimumWidth(caption, box->font());
        box->close();
      }
    });
    QCOMPARE(Dialogs::Message(nullptr, text, caption), MessageResult::Ok);
    QCOMPARE(shownCaption, caption);
    QVERIFY(wanted >= Dialogs::kMinMessageWidth);
    QVERIFY2(shownWidth >= wanted, qPrintable(QStringLiteral("%1 < %2").arg(shownWidth).arg(wanted)));
  }

  void fileDialogsNameEachFilterOnceAndSpeakChinese_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void fileDialogsNameEachFilterOnceAndSpeakChinese() {
    QFETCH(bool, save);
    TfmMother w;
    QStringList filters, english;
    bool looked = false;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      looked = true;
#ifdef _WIN32
      // The system's own dialog, in the system's words: what it is given is what it shows.
      filters = dialog->nameFilters();
      dialog->reject();
      return;
#endif
      if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i) filters << types->itemText(i);
      // Qt's own words: labels, buttons and their tips, column headers (not paths, names or filters).
      const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
      QStringList texts;
      for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
      for (auto* button : dialog->findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
      for (auto* header : dialog->findChildren<QHeaderView*>())
        for (int c = 0; c < header->count(); ++c)
          texts << header->model()->headerData(c, Qt::Horizontal).toString();
      for (const QString& t : texts)
        if (t.contains(word)) english << t;
      dialog->reject();
    });
    const FileDialogSettings& settings = save ? w.SaveDialog1 : w.OpenDialog1;
    // The dialog is rejected, so both calls return an empty path.
    QCOMPARE(save ? Dialogs::SaveFile(&w, settings) : Dialogs::OpenFile(&w, settings), QString());
    QVERIFY(looked);
#ifdef _WIN32
    QCOMPARE(filters, (QStringList{QStringLiteral("ZI-516 Files(*.RCF) (*.RCF)"), QStringLiteral("All Files(*.*) (*.*)")}));
#else
    // (Qt's dialog shows the open dialog's two blanks before "Files" as one.)
    QCOMPARE(filters, (QStringList{QStringLiteral("ZI-516 Files(*.RCF)"), QStringLiteral("All Files(*.*)")}));
#endif
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
  }

  void scriptedDialogsAnswerInOrderThenCancel() {
    ScriptedDialogs dialogs;
    // Answers are used in order. Once they run out, a Yes/No box answers No, an Ok/Cancel box
    // answers Cancel, and a file dialog returns an empty path.
    dialogs.AnswerMessage(MessageResult::Yes);
    dialogs.AnswerFile(QStringLiteral("/tmp/a.RCF"));
    QCOMPARE(Dialogs::Message(nullptr, "q", "c", MessageButtons::YesNo), MessageResult::Yes);
    QCOMPARE(Dialogs::Message(nullptr, "q", "c", MessageButtons::YesNo), MessageResult::No);
    QCOMPARE(Dialogs::Message(nullptr, "q", "c", MessageButtons::OkCancel), MessageResult::Cancel);
    const FileDialogSettings settings{QStringLiteral("A|*.a"), QStringLiteral("a"), {}};
    QCOMPARE(Dialogs::OpenFile(nullptr, settings), QStringLiteral("/tmp/a.RCF"));
    QCOMPARE(Dialogs::SaveFile(nullptr, settings), QString());
    // All five requests are recorded, answered or not, together with their kind and settings.
    QCOMPARE(dialogs.calls().size(), 5);
    QCOMPARE(dialogs.calls()[4].kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(dialogs.calls()[4].settings.filter, QStringLiteral("A|*.a"));
  }

 private:
  // Entered again by init() before every test.
  testing_support::ProgramScratch scratch_;
};

// The program's own application object, so its exception handling runs under test.
int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TestMother test;
  // Runs every test slot under the TApplication created above.
  return QTest::qExec(&test, argc, argv);
}

#include "tst_mother.moc"
