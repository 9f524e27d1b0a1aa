// The firmware update of the main window against the simulated instrument: the silent
// and the menu check, the question, the transfer behind the progress window, device
// messages that wait for the update, and the failures.
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "app/device/hid_controller.h"
#include "app/firmware/progress.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_image.h"
#include "core/firmware/package.h"
#include "core/sim/sim_backend.h"
#include "support/program_scratch.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

// A small release (12 blocks, the information block inside the sent region).
QString TestPackage() {
  return QStringLiteral(ZI516_SOURCE_DIR "/tests/core/firmware/data/end_above_info_block.pkg");
}

// The image the program must build for the instrument, from the same package.
FirmwareImage ExpectedImage(sim::SimInstrument& instrument) {
  const std::string pkg = TestPackage().toStdString();
  const auto flash = ReadPackageEntry(pkg, 3);
  const auto info = ReadPackageEntry(pkg, 4);
  Q_ASSERT(flash && info);
  return BuildFirmwareImageFromPackage(flash->Data(), info->Data(), DefaultInfoBlock(),
                                       instrument.Identity().deviceKey)
      .image;
}

const QString kQuestion = QStringLiteral("固件需要更新,设备更新后可能会自动恢复出厂设置,是否进行更新?");
const QString kFailed = QStringLiteral("更新失败,未连机!");

// Runs `whileAsking` while the question is open, as the real box's event loop would let
// things happen meanwhile, then answers it as scripted.
class DialogsWithQuestionHook : public ScriptedDialogs {
 public:
  std::function<void()> whileAsking;
  MessageResult ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                            MessageButtons buttons, MessageIcon icon) override {
    if (text == kQuestion && whileAsking) std::exchange(whileAsking, {})();
    return ScriptedDialogs::ShowMessage(parent, text, caption, buttons, icon);
  }
};

// A left click on the main window's menu title `menu`, posted as input reaches a widget.
void PostClickOnMenuTitle(TfmMother& w, QMenu* menu) {
  QMenuBar* bar = w.menuBar();
  const QPointF at = bar->actionGeometry(menu->menuAction()).center();
  const QPointF global = bar->mapToGlobal(at);
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

// What the transfer showed, seen from its waits and from each block's nonce number.
struct Observed {
  QList<uint32_t> sleeps;
  QList<int> gaugeValues;
  bool progressAtFirstBlockWait = false;
  int rowsDuringUpdate = -1;
};

}  // namespace

class TestFirmwareUpdate : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Each test starts from the instrument's factory firmware and leaves no state behind.
    QVERIFY(scratch_.Enter());
  }
  void cleanup() {
    delete fmInfo;
    fmInfo = nullptr;
  }

  void upToDateInstrumentIsReportedOnlyFromTheMenu() {
    TfmMother w;
    Prepare(w);
    const FirmwareImage image = ExpectedImage(Instrument(w));
    QVERIFY(Instrument(w).LoadFirmware(image.bytes, image.end));
    QVERIFY(w.RequestStatus());

    ScriptedDialogs dialogs;
    w.menuUpdateClick(nullptr);
    QCOMPARE(dialogs.calls().size(), 0);
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("固件已经是最新版本，不必更新!"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[0].buttons, MessageButtons::Ok);
  }

  void timerRunsTheSilentCheckAfterTheStatusRequest() {
    TfmMother w;
    Prepare(w);
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::No);
    w.Timer1Timer();
    QVERIFY(!w.DeviceStatus.Empty());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, kQuestion);
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("更新固件提示"));
    QCOMPARE(dialogs.calls()[0].buttons, MessageButtons::YesNo);
    // No: nothing is sent.
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareBlocksAccepted, 0u);
    QCOMPARE(Instrument(w).Update(), sim::UpdateState::Idle);
  }

  void noStatusMeansNoCheck() {
    TfmMother w;
    Prepare(w);
    Instrument(w).SetFaults({.ignoreHost = true});  // a hung instrument: the request times out
    ScriptedDialogs dialogs;
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().size(), 0);
  }

  void sendsTheImageBehindTheProgressWindow() {
    TfmMother w;
    Prepare(w);
    const FirmwareImage image = ExpectedImage(Instrument(w));
    QVERIFY(w.RequestStatus());
    const int rowsBefore = w.ListView3->topLevelItemCount();
    // Codes captured just before the update: their reports are posted but not yet handled.
    for (int i = 0; i < 3; ++i) Instrument(w).CaptureCode();
    WaitUntilReaderTookEverything(w);

    Observed seen;
    Observe(w, seen);
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);

    QCOMPARE(dialogs.calls().size(), 1);  // the question, and nothing after it
    QCOMPARE(seen.sleeps, (QList<uint32_t>{300, 1000}));
    QVERIFY(seen.progressAtFirstBlockWait);
    QList<int> expectedValues;
    for (uint32_t offset = kFirmwareStart; offset < image.end; offset += kFirmwareBlockData)
      expectedValues << static_cast<int>(offset);
    QCOMPARE(seen.gaugeValues, expectedValues);
    QVERIFY(fmProgress == nullptr);
    QVERIFY(!w.Updating());

    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareUpdatesDone, 1u);
    QCOMPARE(Instrument(w).FirmwareChecksum(), image.checksum);

    // The codes waited during the update and none was lost.
    QCOMPARE(seen.rowsDuringUpdate, rowsBefore);
    QTRY_COMPARE(w.ListView3->topLevelItemCount(), rowsBefore + 3);

    // The status held is the one read before the update: the menu still offers it.
    dialogs.AnswerMessage(MessageResult::No);
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().last().text, kQuestion);
    // After a new status request the instrument is up to date.
    QVERIFY(w.RequestStatus());
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().last().text, QStringLiteral("固件已经是最新版本，不必更新!"));
  }

  void progressWindowIsOwnedByTheMainWindowWithItsGauge() {
    TfmMother w;
    Prepare(w);
    const FirmwareImage image = ExpectedImage(Instrument(w));
    QVERIFY(w.RequestStatus());
    bool checked = false;
    w.UpdatePacing.Sleep = [&](uint32_t ms) {
      if (ms != 1000) return;
      QVERIFY(fmProgress != nullptr);
      QVERIFY(fmProgress->isVisible());
      QCOMPARE(fmProgress->windowTitle(), QStringLiteral("正在更新固件"));
      QCOMPARE(fmProgress->size(), QSize(408, 57));
      // A window of its own, owned by the main window: the window manager keeps it above.
      QVERIFY(fmProgress->isWindow());
      QVERIFY(fmProgress->parentWidget() == &w);
      QCOMPARE(fmProgress->font().pixelSize(), 13);
      QCOMPARE(fmProgress->CGauge1->geometry(), QRect(16, 16, 377, 25));
      QCOMPARE(fmProgress->CGauge1->maximum(), static_cast<int>(image.end));
      QCOMPARE(fmProgress->CGauge1->minimum(), static_cast<int>(kFirmwareStart));
      QCOMPARE(fmProgress->CGauge1->palette().color(QPalette::Highlight), QColor(0, 0, 255));
      // The window cannot be closed halfway.
      QVERIFY(!fmProgress->close());
      checked = true;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QVERIFY(checked);
  }

  void unplugDuringTheTransferStopsIt() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    const uint32_t before = Instrument(w).FirmwareChecksum();
    int blocks = 0;
    w.UpdatePacing.Random31 = [&] {
      if (++blocks == 5) Instrument(w).Unplug();
      return 7u;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(blocks, 5);  // no block after the one that failed
    QVERIFY(fmProgress == nullptr);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
    QCOMPARE(dialogs.calls()[1].caption, QStringLiteral("ruzedorav"));
    QCOMPARE(dialogs.calls()[1].icon, MessageIcon::Error);
    Instrument(w).Plug();
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).FirmwareChecksum(), before);
  }

  // The instrument goes and comes back under the same path while blocks are being sent:
  // the transfer must not go on to the instrument that came back (it saw no start), and
  // the new connection is made once the update is over.
  void aReplugDuringTheTransferIsHandledAfterIt() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    w.UpdatePacing.Sleep = [&w](uint32_t ms) {
      if (ms != 1000) return;
      Instrument(w).Unplug();
      Instrument(w).Plug();
      QTest::qWait(100);  // the reader's end notice arrives meanwhile
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareBlocksAccepted, 0u);
    QCOMPARE(Instrument(w).Update(), sim::UpdateState::Idle);
    QVERIFY(w.ReaderThread() != nullptr && !w.ReaderThread()->Finished());
    QVERIFY(w.Timer1->isActive());
    w.Timer1->stop();
    QVERIFY(w.RequestStatus());
  }

  // As above, with the device notices handled between the unplug and the plug: the
  // controller sees the instrument go and come back, and the transfer still must not go on
  // to the new connection, which saw no start.
  void aReplugSeenByTheControllerDuringTheTransferIsHandledAfterIt() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    const uint32_t connection = w.ConnectionNumber();
    HidDevice* const device = w.CurrentDevice();
    bool sameSessionAfterReplug = false;
    uint32_t connectionDuringTransfer = 0;
    w.UpdatePacing.Sleep = [&](uint32_t ms) {
      if (ms != 1000) return;
      Instrument(w).Unplug();
      QTest::qWait(200);  // the controller's notice and the reader's end are processed
      Instrument(w).Plug();
      QTest::qWait(200);
      sameSessionAfterReplug = w.CurrentDevice() == device;
      connectionDuringTransfer = w.ConnectionNumber();
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QVERIFY(sameSessionAfterReplug);
    QCOMPARE(connectionDuringTransfer, connection);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareBlocksAccepted, 0u);
    QCOMPARE(Instrument(w).Update(), sim::UpdateState::Idle);
    // The instrument that came back is connected once the update is over, and checked.
    QCOMPARE(w.ConnectionNumber(), connection + 1);
    QVERIFY(w.ReaderThread() != nullptr && !w.ReaderThread()->Finished());
    QVERIFY(w.Timer1->isActive());
  }

  // What may happen while the question is open; after Yes nothing is sent when the
  // instrument is not the one the image was built for, and a tick of Timer1 meanwhile
  // starts no second check.
  void instrumentChangedWhileTheQuestionIsOpen_data() {
    QTest::addColumn<bool>("plugAgain");
    QTest::addColumn<bool>("otherInstrument");
    QTest::addColumn<bool>("tick");
    QTest::newRow("unplugged") << false << false << false;
    QTest::newRow("replugged") << true << false << false;
    QTest::newRow("replugged, a tick meanwhile") << true << false << true;
    QTest::newRow("another instrument, its status read") << true << true << false;
  }
  void instrumentChangedWhileTheQuestionIsOpen() {
    QFETCH(bool, plugAgain);
    QFETCH(bool, otherInstrument);
    QFETCH(bool, tick);
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    DialogsWithQuestionHook dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    dialogs.AnswerMessage(MessageResult::Yes);  // for a second question, should one come
    dialogs.whileAsking = [&] {
      Instrument(w).Unplug();
      QTest::qWait(200);
      if (otherInstrument) {
        sim::StatusRecord other = Instrument(w).Identity();
        other.serialNumber += 1;
        other.deviceKey[0] ^= 0x5A5A;
        Instrument(w).SetIdentity(other);
      }
      if (plugAgain) {
        Instrument(w).Plug();
        QTest::qWait(200);
        QVERIFY(w.Timer1->isActive());  // the new connection is to be checked
      }
      if (otherInstrument) QVERIFY(w.RequestStatus());
      if (tick) w.Timer1Timer();
    };
    w.menuUpdateClick(nullptr);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[0].text, kQuestion);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
    QCOMPARE(dialogs.calls()[1].caption, QStringLiteral("ruzedorav"));
    QCOMPARE(dialogs.calls()[1].icon, MessageIcon::Error);
    QVERIFY(!w.Checking());
    if (!plugAgain) return;
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareBlocksAccepted, 0u);
    QCOMPARE(Instrument(w).Update(), sim::UpdateState::Idle);
    // The instrument now attached is checked on the next tick: the question comes back.
    QVERIFY(w.Timer1->isActive());
    dialogs.AnswerMessage(MessageResult::No);
    w.Timer1Timer();
    QCOMPARE(dialogs.calls().size(), 3);
    QCOMPARE(dialogs.calls()[2].text, kQuestion);
  }

  // A write that fails while the instrument stays attached: the check comes back with
  // the next tick, as after a connection.
  void anInterruptedTransferIsCheckedAgainWhileTheInstrumentStays() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    int blocks = 0;
    w.UpdatePacing.Random31 = [&] {
      if (++blocks == 3) Instrument(w).SetFaults({.failWrites = true});
      return 7u;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(nullptr);
    QCOMPARE(blocks, 3);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
    QVERIFY(w.ReaderThread() != nullptr && !w.ReaderThread()->Finished());
    QVERIFY(w.Timer1->isActive());
    Instrument(w).SetFaults({});
    dialogs.AnswerMessage(MessageResult::No);
    w.Timer1Timer();
    QCOMPARE(dialogs.calls().size(), 3);
    QCOMPARE(dialogs.calls()[2].text, kQuestion);
  }

  // Clicks during the transfer are thrown away: neither handled then nor once it is over
  // (a menu opening after the update, a command running).
  void inputDuringTheTransferIsDropped() {
    TfmMother w;
    Prepare(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.RequestStatus());
    bool popupDuringTransfer = false;
    int blocks = 0;
    w.UpdatePacing.Random31 = [&] {
      ++blocks;
      if (blocks == 2) PostClickOnMenuTitle(w, w.menuFile);
      popupDuringTransfer |= QApplication::activePopupWidget() != nullptr;
      return 7u;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().size(), 1);
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareUpdatesDone, 1u);
    QTest::qWait(100);
    QVERIFY(!popupDuringTransfer);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    // Input after the transfer is handled again.
    PostClickOnMenuTitle(w, w.menuFile);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QApplication::activePopupWidget()->close();
  }

  // A fault at each stage of the transfer (the fault table of src/core/device/README.md):
  // the update ends without hanging, and says it failed exactly when a write failed. The
  // instrument answers nothing during an update, so a stalled or garbled one is not noticed.
  // `at` names the message the fault begins at, or the wait ("wait300", "wait1000").
  void aFaultAtEachStage_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("failureShown");
    const struct {
      const char* stage;
      const char* at;
    } stages[] = {
        {"before the start", "start"}, {"between the starts", "wait300"}, {"in the 1000 ms wait", "wait1000"},
        {"first block", "block"},      {"middle block", "block#6"},       {"last block", "block#12"},
        {"end message", "end"}};
    for (const auto& stage : stages) {
      for (const char* fault : {"unplug", "stall", "garble", "short-write"}) {
        // Nothing is written in a wait: a short write there is the next message's.
        const bool writeFails = QByteArray(fault) == "short-write";
        const bool gone = QByteArray(fault) == "unplug" && QByteArray(stage.at) != "end";
        QTest::newRow(QByteArray(stage.stage).append(", ").append(fault).constData())
            << QString::fromLatin1(fault) << QString::fromLatin1(stage.at) << (writeFails || gone);
      }
    }
  }
  void aFaultAtEachStage() {
    QFETCH(QString, fault);
    QFETCH(QString, at);
    QFETCH(bool, failureShown);
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    auto begin = [&] {
      if (fault == "unplug") Instrument(w).Unplug();
      if (fault == "stall") Instrument(w).SetFaults({.ignoreHost = true});
      if (fault == "garble") Instrument(w).SetFaults({.corruptEvery = 1});
      if (fault == "short-write") Instrument(w).SetFaults({.failWrites = true});
    };
    if (at.startsWith("wait")) {
      const uint32_t wait = at.mid(4).toUInt();
      w.UpdatePacing.Sleep = [begin, wait](uint32_t ms) {
        if (ms == wait) begin();
      };
    } else {
      const auto plan = sim::ParseSimFaultPlan((fault + "@" + at).toStdString());
      QVERIFY(plan);
      Instrument(w).SetFaultPlan(*plan);
    }
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QVERIFY(fmProgress == nullptr);
    QCOMPARE(dialogs.calls().size(), failureShown ? 2 : 1);
    QCOMPARE(dialogs.calls()[0].text, kQuestion);
    if (failureShown) QCOMPARE(dialogs.calls()[1].text, kFailed);
  }

  void instrumentGoneBeforeTheTransferShowsNoProgress() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    bool progressShown = false;
    w.UpdatePacing.Sleep = [&](uint32_t ms) {
      if (ms == 300) Instrument(w).Unplug();  // between the two start messages
      progressShown |= fmProgress != nullptr;
    };
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MessageResult::Yes);
    w.menuUpdateClick(w.menuUpdate);
    QVERIFY(!progressShown);
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, kFailed);
  }

  void unreadableExecutableGivesThePlatformsReport() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    w.PackagePath = scratch_.FilePath("missing.exe");
    ScriptedDialogs dialogs;
    w.menuUpdateClick(nullptr);
    QCOMPARE(dialogs.calls().size(), 1);
    QVERIFY(dialogs.calls()[0].text.contains(w.PackagePath));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::Error);
  }

  void releaseWithNothingToSendIsNeverSent() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    w.PackagePath = QStringLiteral(ZI516_SOURCE_DIR "/tests/core/firmware/data/nothing_to_send.exe");
    ScriptedDialogs dialogs;
    w.menuUpdateClick(nullptr);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("程序携带的固件为空,无法更新!"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("更新固件提示"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::Warning);
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().firmwareBlocksAccepted, 0u);
    QCOMPARE(Instrument(w).Update(), sim::UpdateState::Idle);
  }

  void executableWithoutPackageEndsSilently() {
    TfmMother w;
    Prepare(w);
    QVERIFY(w.RequestStatus());
    QFile plain(scratch_.FilePath("plain.exe"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(QByteArray(100, 'x'));
    plain.close();
    w.PackagePath = plain.fileName();
    ScriptedDialogs dialogs;
    w.menuUpdateClick(w.menuUpdate);
    QCOMPARE(dialogs.calls().size(), 0);
  }

 private:
  // No codes or log lines of its own, no restart: the test decides what happens.
  void Prepare(TfmMother& w) {
    w.Timer1->stop();
    Instrument(w).SetOptions({.waveformIntervalMs = 0});
    QTest::qWait(50);
    QCoreApplication::processEvents();
    w.PackagePath = TestPackage();
    w.UpdatePacing.Sleep = [](uint32_t) {};
  }

  // Lets the reader take every report the instrument has, without handling the events it
  // posts (they stay in the queue).
  static void WaitUntilReaderTookEverything(TfmMother& w) {
    Instrument(w).Sync();
    for (int i = 0; i < 500 && Instrument(w).ReadyReports() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QCOMPARE(Instrument(w).ReadyReports(), size_t{0});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  static void Observe(TfmMother& w, Observed& seen) {
    w.UpdatePacing.Sleep = [&seen, &w](uint32_t ms) {
      seen.sleeps << ms;
      if (ms != 1000) return;
      seen.progressAtFirstBlockWait = fmProgress != nullptr && fmProgress->isVisible();
      QCoreApplication::processEvents();  // whatever runs meanwhile, device messages wait
      seen.rowsDuringUpdate = w.ListView3->topLevelItemCount();
    };
    w.UpdatePacing.Random31 = [&seen] {
      seen.gaugeValues << fmProgress->CGauge1->value();
      return 0x1234u;
    };
  }

  testing_support::ProgramScratch scratch_;
};

QTEST_MAIN(TestFirmwareUpdate)
#include "tst_firmware_update.moc"
