// The firmware transfer under a real window manager (run by with_window_manager.sh), with
// clicks from the X server (xdotool): a click on the main window leaves the progress window
// above it, and clicks during the transfer are thrown away rather than handled once the
// update is over. With ZI516_SCREENSHOT set, the screen during the transfer is saved there.
#include <QApplication>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

#include "app/firmware/progress.h"
#include "app/firmware/update.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "support/program_scratch.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (out != nullptr) *out = p.readAllStandardOutput();
  return true;
}

// The X server takes the move and the click in order (no --sync: it would wait for ever
// when the pointer is already there).
bool ClickAt(QPoint global) {
  return Run(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
              QStringLiteral("click"), QStringLiteral("1")});
}

// The client windows bottom to top, as the window manager stacks them.
QList<WId> Stacking() {
  QByteArray out;
  if (!Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
           &out))
    return {};
  QList<WId> ids;
  const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
  for (auto it = hex.globalMatch(QString::fromLatin1(out)); it.hasNext();)
    ids << static_cast<WId>(it.next().captured().toULongLong(nullptr, 16));
  return ids;
}

}  // namespace

class TestFirmwareUpdateFramed : public QObject {
  Q_OBJECT
 private slots:
  void clicksDuringTheTransferLeaveTheProgressAboveAndAreDropped() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) QSKIP("xdotool missing");
    testing_support::ProgramScratch scratch;
    QVERIFY(scratch.Enter());
    TfmMother w;
    w.Timer1->stop();
    Instrument(w).SetOptions({.waveformIntervalMs = 0});
    w.PackagePath = QStringLiteral(ZI516_SOURCE_DIR "/tests/core/firmware/data/end_above_info_block.pkg");
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry().height() > w.geometry().height(), 10000);
    // Framed, the window moves once more to centre its frame: positions are taken after.
    const QRect area = w.screen()->availableGeometry();
    const QPoint centred(area.x() + (area.width() - TfmMother::kOuterWidth) / 2,
                         area.y() + (area.height() - TfmMother::kOuterHeight) / 2);
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), centred, 5000);
    QVERIFY(QTest::qWaitForWindowActive(&w, 10000));
    QVERIFY(w.RequestStatus());

    const auto fileTitle = [&w] {
      QMenuBar* bar = w.menuBar();
      return bar->mapToGlobal(bar->actionGeometry(w.menuFile->menuAction()).center());
    };
    const auto list = [&w] {
      return w.ListView3->viewport()->mapToGlobal(w.ListView3->viewport()->rect().center());
    };
    const auto titleBar = [&w] {
      return QPoint(w.frameGeometry().center().x(), w.frameGeometry().top() + 8);
    };

    bool clicked = false;
    bool progressShown = false;
    bool progressAbove = false;
    bool popupDuringTransfer = false;
    int blocks = 0;
    w.UpdatePacing.Random31 = [&] {
      if (++blocks == 2) {
        progressShown = fmProgress != nullptr && fmProgress->isVisible();
        // The menu title last: a later click elsewhere would close a menu it opened.
        clicked = ClickAt(titleBar()) && ClickAt(list()) && ClickAt(fileTitle());
        // The clicks arrive while the transfer goes on; wait as the transfer waits.
        ProgramUpdatePacing().Sleep(700);
        popupDuringTransfer = QApplication::activePopupWidget() != nullptr;
        const QList<WId> stack = Stacking();
        progressAbove = fmProgress != nullptr && stack.contains(w.winId()) &&
                        stack.indexOf(fmProgress->winId()) > stack.indexOf(w.winId());
        const QByteArray shot = qgetenv("ZI516_SCREENSHOT");
        if (!shot.isEmpty())
          Run(QStringLiteral("import"),
              {QStringLiteral("-window"), QStringLiteral("root"), QString::fromLocal8Bit(shot)});
      }
      return 7u;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);

    QVERIFY(clicked);
    QVERIFY(progressShown);
    QVERIFY(progressAbove);
    QVERIFY(!popupDuringTransfer);
    QCOMPARE(dialogs.calls().size(), 1);  // the question; the update went through
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareUpdatesDone, 1u);
    // Nothing of the clicks is handled once the update is over.
    QTest::qWait(700);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(dialogs.calls().size(), 1);
    // A click now is handled again.
    QVERIFY(ClickAt(fileTitle()));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
    QApplication::activePopupWidget()->close();
  }
};

QTEST_MAIN(TestFirmwareUpdateFramed)
#include "wm_firmware_update.moc"
