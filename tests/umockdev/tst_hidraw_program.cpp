// The program on the hidraw path (hidapi, libudev, the device node) against an emulated
// kernel device (see hidraw_testbed.h): the device controller's udev monitor hears the
// node come and go, and the main window connects, lists codes, survives an unplug and
// connects again to the node of the replug; the test station judges the codes it reads.
#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/station/station.h"
#include "app/station/station_commands.h"
#include "app/ui/info.h"
#include "core/device/hid/hid_device.h"
#include "core/device/instrument_match.h"
#include "core/sim/sim_clock.h"
#include "core/sim/sim_instrument.h"
#include "support/program_scratch.h"
#include "umockdev/hidraw_testbed.h"

using namespace zi516;

namespace {

bool InstrumentListed(const HidDeviceController& controller, const std::string& path) {
  const auto& devices = controller.Devices();
  return std::any_of(devices.begin(), devices.end(),
                     [&](const HidDeviceInfo& d) { return d.path == path && MatchInstrument(d); });
}

}  // namespace

class TestHidrawProgram : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    QVERIFY(scratch_.Enter("hid"));
    instrument_ = std::make_unique<sim::SimInstrument>(std::make_shared<sim::SteadySimClock>());
    bed_ = std::make_unique<testbed::HidrawTestbed>(*instrument_);
  }
  void cleanup() {
    delete fmInfo;
    fmInfo = nullptr;
    bed_.reset();
    instrument_.reset();
    scratch_.Leave();
  }

  // The "add" and "remove" uevents of the node reach the controller through its libudev
  // monitor (not only through its periodic look, which runs every 3 s beside it).
  void theUdevMonitorHearsTheNodeComeAndGo() {
    QFile control(scratch_.FilePath("control"));  // stands for udevd's socket
    QVERIFY(control.open(QIODevice::WriteOnly));
    control.close();
    const QByteArray controlPath = QFile::encodeName(control.fileName());
    HidDeviceController controller(CreateHidapiBackend(), nullptr, controlPath.constData());
    QCOMPARE(controller.PollIntervalMs(), HidDeviceController::kPollWithMonitorMs);
    auto* notifier = controller.findChild<QSocketNotifier*>();
    QVERIFY2(notifier != nullptr, "the udev monitor did not start");
    int uevents = 0;
    connect(notifier, &QSocketNotifier::activated, this, [&] { ++uevents; });
    int changes = 0;
    controller.SetOnDeviceChange([&] { ++changes; });
    QCOMPARE(changes, 1);
    QVERIFY(controller.Devices().empty());

    const std::string node = bed_->Plug();
    QTRY_VERIFY_WITH_TIMEOUT(uevents > 0, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(InstrumentListed(controller, node), 2000);
    QVERIFY(changes >= 2);

    const int before = uevents;
    bed_->Unplug();
    QTRY_VERIFY_WITH_TIMEOUT(uevents > before, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(controller.Devices().empty(), 2000);
  }

  void theMainWindowConnectsListsCodesAndSurvivesAReplug() {
    const std::string first = bed_->Plug();
    TfmMother w;
    w.Timer1->stop();  // the status request is made below, by hand
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备已连接"));
    QVERIFY(w.CurrentDevice() != nullptr);
    QCOMPARE(w.CurrentDevice()->Info().path, first);
    QVERIFY(w.ReaderThread() != nullptr);
    QVERIFY(w.AccessNotice().isEmpty());
    QVERIFY(w.RequestStatus());
    QCOMPARE(w.DeviceStatus.SerialNumber(), instrument_->Identity().serialNumber);

    instrument_->CaptureCode();
    instrument_->CaptureCode();
    QTRY_COMPARE(w.ListView3->topLevelItemCount(), 2);
    QVERIFY(!w.ListView3->topLevelItem(1)->text(0).isEmpty());
    QVERIFY(!w.ListView3->topLevelItem(1)->text(3).isEmpty());

    // Pulled: the reader's read fails and the window lets the instrument go.
    bed_->Unplug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    QVERIFY(w.CurrentDevice() == nullptr);
    QVERIFY(w.ReaderThread() == nullptr);
    QVERIFY(w.DeviceStatus.Empty());
    QVERIFY(w.AccessNotice().isEmpty());  // absent is not "cannot be opened"

    // Plugged again under a node of a new number: found at the next device check.
    const std::string second = bed_->Plug();
    QVERIFY(second != first);
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备已连接"),
                              2 * HidDeviceController::kPollWithMonitorMs);
    QCOMPARE(w.CurrentDevice()->Info().path, second);
    QVERIFY(w.Timer1->isActive());  // the status request follows the new connection
    w.Timer1->stop();
    QVERIFY(w.RequestStatus());
    instrument_->CaptureCode();
    QTRY_COMPARE(w.ListView3->topLevelItemCount(), 3);
  }

  // The test station on this path too: the codes read from the node are judged and the
  // unit's row is on the disk when it ends.
  void theStationJudgesTheCodesReadFromTheNode() {
    instrument_->SetCodeScript({{"NEC", "00FF-A25D", 3800, 2500}, {"NEC", "00FF-629D", 3620, 2400}});
    bed_->Plug();
    TfmMother w;
    w.Timer1->stop();
    QFile list(scratch_.FilePath("remote.csv"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("format,full_code,carrier_min_khz,carrier_max_khz\nNEC,00FF-A25D,37,39\nNEC,00FF-629D,37,39\n");
    list.close();
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(list.fileName());
    auto* commands = w.findChild<TStationCommands*>();
    commands->menuCheckList->trigger();
    TfmStation* station = commands->Station();
    QVERIFY(station != nullptr && station->isVisible());
    station->cbBeep->setChecked(false);
    instrument_->CaptureCode();
    instrument_->CaptureCode();
    QTRY_COMPARE(station->CurrentState(), TfmStation::State::kFailed);
    QCOMPARE(station->lvCodes->topLevelItem(0)->text(4), QStringLiteral("通过"));
    QCOMPARE(station->lvCodes->topLevelItem(1)->text(5), QStringLiteral("载波 36.20 kHz 低于 37.00 kHz"));
    QFile results(station->ResultsPath());
    QVERIFY(results.open(QIODevice::ReadOnly));
    QVERIFY(results.readAll().contains(",FAIL,remote,PASS,NEC 00FF-A25D  38.00 kHz  2.50 V,FAIL: carrier below 37.00 kHz,"));
  }

 private:
  testing_support::ProgramScratch scratch_;
  std::unique_ptr<sim::SimInstrument> instrument_;
  std::unique_ptr<testbed::HidrawTestbed> bed_;
};

int main(int argc, char** argv) {
  testbed::ReexecUnderPreload(argv);
  // The user's settings and data folder (the station's options and results): the test's own.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
  QApplication app(argc, argv);
  TestHidrawProgram test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_hidraw_program.moc"
