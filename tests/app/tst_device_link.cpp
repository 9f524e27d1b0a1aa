// The main window's device link against the simulated instrument: connection states,
// the code list, the log memo, the status request and the device-information box.
#include <algorithm>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/shell/single_instance.h"
#include "app/ui/info.h"
#include "core/base/named_mutex.h"
#include "core/device/access_hint.h"
#include "core/device/code_record.h"
#include "core/device/device_status.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_content.h"
#include "support/program_scratch.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

// A captured-code payload as the instrument encodes it.
std::vector<uint8_t> CodePayload(uint16_t carrier, uint16_t amplitude, std::string format,
                                 std::string fullCode) {
  sim::CapturedCode c;
  c.carrier = carrier;
  c.amplitude = amplitude;
  c.format = std::move(format);
  c.fullCode = std::move(fullCode);
  return sim::EncodeCodeRecord(c);
}

QStringList RowTexts(QTreeWidget* list, int row) {
  QStringList texts;
  for (int c = 0; c < 4; ++c) texts << list->topLevelItem(row)->text(c);
  return texts;
}

}  // namespace

class TestDeviceLink : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    QVERIFY(scratch_.Enter());
    QLocale::setDefault(QLocale::c());
  }
  void cleanup() {
    delete fmInfo;
    fmInfo = nullptr;
  }

  void connectsAndStartsTheReader() {
    TfmMother w;
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    QVERIFY(w.ReaderThread() != nullptr);
    QVERIFY(w.DeviceMutex() != nullptr && w.DeviceMutex()->held());
  }

  void unplugReleasesAndReplugReconnects() {
    TfmMother w;
    QVERIFY(w.RequestStatus());
    QVERIFY(!w.DeviceStatus.Empty());
    w.Timer1->stop();

    Instrument(w).Unplug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    QVERIFY(w.ReaderThread() == nullptr);
    QVERIFY(w.CurrentDevice() == nullptr);
    QVERIFY(w.DeviceMutex() == nullptr);
    QVERIFY(w.DeviceStatus.Empty());
    QVERIFY(!w.Timer1->isActive());

    Instrument(w).Plug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    QVERIFY(w.ReaderThread() != nullptr);
    QVERIFY(w.Timer1->isActive());  // the status request follows the new connection
    QVERIFY(w.RequestStatus());
  }

  // The instrument goes and comes back under the same path while the window is busy (in
  // the status wait, or a firmware transfer after which the instrument restarts): the
  // device list looks unchanged, but the connection must be made anew.
  void aReplugWhileTheWindowIsBusyMakesANewConnection_data() {
    QTest::addColumn<bool>("inStatusWait");
    QTest::newRow("busy elsewhere") << false;
    QTest::newRow("in the status wait") << true;
  }
  void aReplugWhileTheWindowIsBusyMakesANewConnection() {
    QFETCH(bool, inStatusWait);
    TfmMother w;
    QVERIFY(w.RequestStatus());
    w.Timer1->stop();

    sim::SimInstrument& instrument = Instrument(w);
    auto replug = [&instrument] {
      instrument.Unplug();
      QThread::msleep(300);  // the UI thread handles nothing meanwhile
      instrument.Plug();
    };
    if (inStatusWait) {
      // The request goes unanswered; the instrument leaves and comes back during its wait,
      // which ends with the old connection rather than after the full 5 s.
      sim::SimFaults hung;
      hung.ignoreHost = true;
      instrument.SetFaults(hung);
      std::unique_ptr<QThread> bench(QThread::create([&] {
        QThread::msleep(100);
        replug();
      }));
      bench->start();
      QElapsedTimer waited;
      waited.start();
      QVERIFY(!w.RequestStatus());
      QVERIFY2(waited.elapsed() < 4000, qPrintable(QString::number(waited.elapsed())));
      bench->wait();
      instrument.SetFaults({});
    } else {
      replug();
    }

    QTRY_VERIFY(w.Timer1->isActive());  // the status request follows the new connection
    w.Timer1->stop();
    QVERIFY(w.ReaderThread() != nullptr && !w.ReaderThread()->Finished());
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    Instrument(w).SendMessage(MessageType::kCodeCaptured, CodePayload(3800, 1500, "NEC", "00 FF 20 DF"));
    QTRY_COMPARE(w.ListView3->topLevelItemCount(), 1);
    QVERIFY(w.RequestStatus());
    QCOMPARE(w.DeviceStatus.SerialNumber(), Instrument(w).Identity().serialNumber);
  }

  // An attached instrument that cannot be opened: the first panel keeps its designed
  // text, the last says so once per appearance, for lack of access rights with the command
  // that installs the access rule (a click copies it); every device check retries the
  // open, so granting the rights is enough. An instrument that is simply absent brings no
  // notice.
  void anInstrumentThatCannotBeOpenedIsNoticedOnceAndRetried_data() {
    QTest::addColumn<sim::SimBackend::OpenRefusal>("refusal");
    QTest::addColumn<QString>("notice");
    const QString command = QString::fromStdString(UdevRuleInstallCommand());
    QTest::newRow("no access rights")
        << sim::SimBackend::OpenRefusal::NoAccess
        << QStringLiteral("设备已插入但无权打开，单击复制安装访问规则的命令：") + command;
    QTest::newRow("another failure")
        << sim::SimBackend::OpenRefusal::Failure
        << QStringLiteral("设备已插入，但无法打开（%1）").arg(sim::kSimDevicePath);
  }
  void anInstrumentThatCannotBeOpenedIsNoticedOnceAndRetried() {
    QFETCH(sim::SimBackend::OpenRefusal, refusal);
    QFETCH(QString, notice);
    TfmMother w;
    w.Timer1->stop();
    sim::SimBackend& backend = SimBackendOf(w);
    // A device check: the periodic look, or the retry of an unopened instrument (Windows
    // runs no look beside its device notices).
    const int poll = std::max(w.HidCtl->PollIntervalMs(), HidDeviceController::kPollMs);
    Instrument(w).Unplug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    QTest::qWait(poll + 200);  // a check with no instrument at all
    QVERIFY(w.AccessNotice().isEmpty());
    QCOMPARE(w.StatusPanelText(2), TfmMother::SamplingSensitivityText());

    backend.RefuseOpen(refusal);
    for (int appearance = 0; appearance < 2; ++appearance) {
      Instrument(w).Plug();
      QTRY_COMPARE(w.AccessNotice(), notice);
      QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
      QCOMPARE(w.StatusPanelText(2), notice);
      QVERIFY(w.CurrentDevice() == nullptr);
      if (appearance == 0) {
        // Said once: the checks that follow retry the open but leave the panel alone.
        w.SetStatusPanelText(2, QStringLiteral("marker"));
        QTest::qWait(2 * poll + 200);
        QCOMPARE(w.StatusPanelText(2), QStringLiteral("marker"));
        QVERIFY(w.CurrentDevice() == nullptr);
        // Unplugged, the notice goes; plugged again, it is said again.
        Instrument(w).Unplug();
        QTRY_VERIFY(w.AccessNotice().isEmpty());
        QCOMPARE(w.StatusPanelText(2), TfmMother::SamplingSensitivityText());
      }
    }

    // A click copies the rule's command, when there is one.
    auto* panel = w.StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    QVERIFY(panel != nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(panel, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), refusal == sim::SimBackend::OpenRefusal::NoAccess
                                                       ? QString::fromStdString(UdevRuleInstallCommand())
                                                       : QStringLiteral("before"));

    // The rights granted (no device change comes with it): the next check connects.
    backend.RefuseOpen(sim::SimBackend::OpenRefusal::None);
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备已连接"), 3 * poll);
    QVERIFY(w.AccessNotice().isEmpty());
    QCOMPARE(w.StatusPanelText(2), TfmMother::SamplingSensitivityText());
    QVERIFY(w.ReaderThread() != nullptr);
    QVERIFY(w.Timer1->isActive());
    QVERIFY(w.RequestStatus());
  }

  void anotherInstanceHoldingTheInstrumentStartsNoReader() {
    NamedMutex other(sim::kSimLockName);  // stands for a second running instance that reads it
    QVERIFY(other.held());
    TfmMother w;
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    QVERIFY(w.ReaderThread() == nullptr);
    QVERIFY(w.DeviceMutex() == nullptr);
    QVERIFY(!w.RequestStatus());

    ScriptedDialogs dialogs;
    const uint8_t request[4] = {};
    QVERIFY(!w.SendDeviceMessageOrWarn(MessageType::kUploadRequest, request, 4));
    w.N2Click();  // the read-status command fails silently
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("错误"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::Warning);
  }

  // A device that stays listed but fails every read: each connection ends at once. It is
  // opened again after a pause, not in a tight loop, and works again once it reads.
  void anInstrumentWhoseReadsFailIsReopenedAfterAPause() {
    TfmMother w;
    w.Timer1->stop();
    const uint64_t opened = SimBackendOf(w).Opens();
    Instrument(w).SetFaults({.failReads = true});
    QTest::qWait(2500);  // without a pause, hundreds of opens
    const uint64_t reopened = SimBackendOf(w).Opens() - opened;
    QVERIFY2(reopened >= 2 && reopened <= 4, qPrintable(QString::number(reopened)));

    Instrument(w).SetFaults({});
    QTRY_VERIFY(w.ReaderThread() != nullptr && !w.ReaderThread()->Finished());
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    QVERIFY(w.RequestStatus());
  }

  // Unplugged while a waveform arrives: the message is cut off half way. The next
  // connection's messages must not be taken for the rest of its payload.
  void aMessageCutOffByAnUnplugDoesNotSwallowTheNextConnections() {
    TfmMother w;
    w.Timer1->stop();
    sim::SimInstrument& instrument = Instrument(w);
    sim::SimFaults slow;
    slow.reportGapMs = 10;  // the waveform's 158 reports take about 1.6 s
    instrument.SetFaults(slow);
    fmInfo = new TfmInfo();
    instrument.SendMessage(MessageType::kWaveform, std::vector<uint8_t>(10000, 0x40));
    QTRY_VERIFY(w.InboundAssembler->State == 1 && w.InboundAssembler->Received >= 5 * 64);
    QVERIFY(w.InboundAssembler->Received < 10000);

    instrument.Unplug();
    instrument.SetFaults({});
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    instrument.Plug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    w.Timer1->stop();
    instrument.SendMessage(MessageType::kCodeCaptured, CodePayload(3800, 1500, "NEC", "AFTER REPLUG"));
    // The demo instrument captures codes of its own too: look for this one.
    QTRY_VERIFY(!w.ListView3->findItems(QStringLiteral("AFTER REPLUG"), Qt::MatchExactly, 3).isEmpty());
  }

  void capturedCodesReachTheList() {
    TfmMother w;
    // Two codes from the instrument, the second long enough to take several reports.
    const std::string longCode(300, 'A');
    Instrument(w).SendMessage(MessageType::kCodeCaptured, CodePayload(3800, 1500, "NEC", "00 FF 20 DF"));
    Instrument(w).SendMessage(MessageType::kCodeCaptured, CodePayload(0xFFFF, 1235, "RC6", longCode));
    QTRY_COMPARE(w.ListView3->topLevelItemCount(), 2);
    QCOMPARE(RowTexts(w.ListView3, 0), (QStringList{"NEC", "38.00", "1.50", "00 FF 20 DF"}));
    QCOMPARE(RowTexts(w.ListView3, 1), (QStringList{"RC6", "---", "1.24", QString::fromStdString(longCode)}));
  }

  void rowTextsFollowTheLocale() {
    qputenv("ZI516_DEVICE", "hid");  // no instrument: only our codes enter the list
    QLocale::setDefault(QLocale(QLocale::German));
    TfmMother w;
    const auto a = CodePayload(3667, 1235, "NEC", "00 FF 12 ED");
    const auto b = CodePayload(0xFFFF, 4, "", "1");
    w.DispatchInbound(MessageType::kCodeCaptured, a);
    w.DispatchInbound(MessageType::kCodeCaptured, b);
    QCOMPARE(RowTexts(w.ListView3, 0), (QStringList{"NEC", "36,67", "1,24", "00 FF 12 ED"}));
    QCOMPARE(RowTexts(w.ListView3, 1), (QStringList{"", "---", "0,00", "1"}));
  }

  void the501stRowDropsTheFirstAndTheListShowsTheNewest() {
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    w.show();
    for (int i = 1; i <= 501; ++i)
      w.DispatchInbound(MessageType::kCodeCaptured, CodePayload(3800, 1500, "NEC", std::to_string(i)));
    QCOMPARE(w.ListView3->topLevelItemCount(), TfmMother::kMaxCodeRows);
    QCOMPARE(w.ListView3->topLevelItem(0)->text(3), QStringLiteral("2"));
    QCOMPARE(w.ListView3->topLevelItem(499)->text(3), QStringLiteral("501"));
    QCoreApplication::processEvents();
    QScrollBar* bar = w.ListView3->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void shortPayloadsAreReadOnlyUpToTheirEnd() {
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    fmInfo = new TfmInfo();
    // A code record cut inside its format text, the text without its zero.
    auto code = CodePayload(3800, 1500, "NEC-EXTENDED", "AA");
    w.DispatchInbound(MessageType::kCodeCaptured, std::span(code).first(16 + 7));
    QCOMPARE(RowTexts(w.ListView3, 0), (QStringList{"NEC-EXT", "38.00", "1.50", ""}));
    // A log line without its terminating zero ends at the payload's end.
    const uint8_t line[] = {'a', 'b', 'c', 'd'};
    w.DispatchInbound(MessageType::kLogLine, std::span(line).first(3));
    QCOMPARE(fmInfo->Memo1->toPlainText(), QStringLiteral("abc"));
    // A status reply outside a request and unknown types change nothing.
    const uint8_t junk[48] = {1};
    w.DispatchInbound(MessageType::kStatusReply, junk);
    w.DispatchInbound(99, junk);
    QCOMPARE(w.ListView3->topLevelItemCount(), 1);
    QCOMPARE(fmInfo->Memo1->toPlainText(), QStringLiteral("abc"));
  }

  void logLinesFromTheInstrumentReachTheHiddenInformationWindow() {
    TfmMother w;
    fmInfo = new TfmInfo();
    QVERIFY(!fmInfo->isVisible());
    const std::vector<uint8_t> gbk = {0xB2, 0xE2, 0xCA, 0xD4, ' ', 'o', 'k', 0};  // "测试 ok"
    Instrument(w).SendLogLine(gbk);
    QTRY_VERIFY(fmInfo->Memo1->toPlainText().contains(QStringLiteral("测试 ok")));
  }

  void theMemoKeepsTheLatest201Lines() {
    TfmInfo info;
    for (int i = 1; i <= 300; ++i) info.AppendLogLine(QStringLiteral("line %1").arg(i));
    const QStringList lines = info.Memo1->toPlainText().split('\n');
    QCOMPARE(lines.size(), 201);
    QCOMPARE(lines.first(), QStringLiteral("line 100"));
    QCOMPARE(lines.last(), QStringLiteral("line 300"));
  }

  void aWrappedLineCountsAsSeveralDisplayLines() {
    TfmInfo info;
    info.AppendLogLine(QString(2000, QLatin1Char('x')));  // wraps at the memo's width
    const int wrapped = info.MemoDisplayLines();
    QVERIFY2(wrapped > 3, qPrintable(QString::number(wrapped)));
    for (int i = 0; i < 200; ++i) info.AppendLogLine(QStringLiteral("s%1").arg(i));
    // Each append beyond the limit took the first display line: the long line is being
    // eaten one display line at a time and the memo stays at 201.
    QCOMPARE(info.MemoDisplayLines(), 201);
    QVERIFY(info.Memo1->document()->firstBlock().text().startsWith(QLatin1Char('x')));
    QVERIFY(info.Memo1->document()->firstBlock().text().size() < 2000);
  }

  void statusAndTheDeviceInformationBox() {
    TfmMother w;
    ScriptedDialogs dialogs;
    w.menuViewDeviceInfoClick();  // before any status: zeros and an empty date
    QVERIFY(w.DeviceStatus.Empty());
    QCOMPARE(
        dialogs.calls().at(0).text,
        QStringLiteral("        序 列 号: 0000000000\n\n        硬件版本: 0.00\n\n        Bios版本: 0.00\n\n"
                       "        固件版本: 0.00.00\n\n        固件日期: \n"));
    QCOMPARE(dialogs.calls().at(0).caption, QStringLiteral("设备信息"));
    QCOMPARE(dialogs.calls().at(0).icon, MessageIcon::Information);

    w.Timer1Timer();  // the timer's tick requests the status once
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.DeviceStatus.SerialNumber(), Instrument(w).Identity().serialNumber);
    w.menuViewDeviceInfoClick();
    QCOMPARE(dialogs.calls().at(1).text, QString::fromStdString(DeviceInfoText(w.DeviceStatus)));
    QVERIFY(dialogs.calls().at(1).text.contains(
        QStringLiteral("%1").arg(Instrument(w).Identity().serialNumber, 10, 10, QLatin1Char('0'))));
  }

  // A fault at each exchange outside the firmware update (the fault table of
  // src/core/device/README.md): the status request ends within its 5 s, at once when it
  // could not be written; a message whose write fails is reported; otherwise nothing is
  // shown, since the instrument answers neither a download nor, when stalled, a request.
  void aFaultAtEachExchange_data() {
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("fault");
    for (const char* stage : {"status", "download", "upload", "waveform"})
      for (const char* fault : {"unplug", "stall", "garble", "short-write"})
        QTest::newRow(QByteArray(stage).append(", ").append(fault).constData())
            << QString::fromLatin1(stage) << QString::fromLatin1(fault);
  }
  void aFaultAtEachExchange() {
    QFETCH(QString, stage);
    QFETCH(QString, fault);
    TfmMother w;
    w.Timer1->stop();
    QTRY_VERIFY(w.Session && w.Session->ReaderRunning());
    const auto plan = sim::ParseSimFaultPlan((fault + "@" + stage).toStdString());
    QVERIFY(plan);
    Instrument(w).SetFaultPlan(*plan);
    ScriptedDialogs dialogs;
    QElapsedTimer took;
    took.start();
    if (stage == "status") {
      QVERIFY(!w.RequestStatus());
      QVERIFY(took.elapsed() < (fault == "stall" || fault == "garble" ? 6000 : 1000));
    } else if (stage == "download") {
      w.LoadAndDownloadTestFile(QStringLiteral(ZI516_SOURCE_DIR "/tests/core/testfiles/data/long_texts.rcf"));
    } else if (stage == "upload") {
      w.menuCloseClick();
    } else {
      const uint8_t on = 1;
      w.SendDeviceMessageOrWarn(MessageType::kWaveformSwitch, &on, 1);
    }
    QTest::qWait(300);  // an answer, if one came, would be handled meanwhile
    if (fault == "short-write" && stage != "status") {
      QCOMPARE(dialogs.calls().size(), 1);
      QCOMPARE(dialogs.calls()[0].text, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"));
    } else {
      QCOMPARE(dialogs.calls().size(), 0);
    }
    // A garbled instrument took the switch; only its waveforms arrive damaged.
    QCOMPARE(Instrument(w).WaveformOn(), stage == "waveform" && fault == "garble");
    if (fault == "unplug") QTRY_VERIFY(!w.Session);
  }

 private:
  testing_support::ProgramScratch scratch_;
};

QTEST_MAIN(TestDeviceLink)
#include "tst_device_link.moc"
