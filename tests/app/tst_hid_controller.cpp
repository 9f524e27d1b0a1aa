// HidDeviceController: how it learns of device changes (udev monitor or the periodic look;
// on Windows the system's device notices), and that a change it cannot be told of is still
// found by the look.
#ifdef _WIN32
#include <windows.h>
#include <dbt.h>
#endif

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "app/device/hid_controller.h"
#include "core/device/instrument_match.h"

using namespace zi516;

namespace {

// Devices come and go only when the test says so, and the backend tells nobody: like
// hidapi, it leaves noticing to the controller.
class SilentBackend final : public HidBackend {
 public:
  void Set(std::vector<HidDeviceInfo> devices) {
    std::lock_guard lock(m_);
    devices_ = std::move(devices);
  }
  std::vector<HidDeviceInfo> Enumerate() override {
    std::lock_guard lock(m_);
    return devices_;
  }
  // Opens nothing until the test allows it (a node without access rights). What it opens
  // is `opensAs` when set (another device has taken the listed path since).
  std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) override {
    if (!openable) return nullptr;
    std::lock_guard lock(m_);
    return std::make_unique<IdleDevice>(opensAs.value_or(info), openDevices);
  }
  void OpensAs(std::optional<HidDeviceInfo> info) {
    std::lock_guard lock(m_);
    opensAs = std::move(info);
  }
  std::atomic<bool> openable{false};
  std::atomic<int> openDevices{0};  // opened and not yet closed

 private:
  class IdleDevice final : public HidDevice {
   public:
    IdleDevice(HidDeviceInfo info, std::atomic<int>& open) : info_(std::move(info)), open_(open) { ++open_; }
    ~IdleDevice() override { --open_; }
    bool WriteReport(std::span<const uint8_t, kReportSize>) override { return true; }
    ReadResult ReadReport(std::span<uint8_t, kReportBodySize>, int) override { return ReadResult::Timeout; }
    const HidDeviceInfo& Info() const override { return info_; }

   private:
    HidDeviceInfo info_;
    std::atomic<int>& open_;
  };
  std::optional<HidDeviceInfo> opensAs;

  std::mutex m_;
  std::vector<HidDeviceInfo> devices_;
};

HidDeviceInfo Device(const char* path) {
  HidDeviceInfo d;
  d.path = path;
  d.vendorId = 0x1234;
  d.productId = 0x0001;
  return d;
}

HidDeviceInfo InstrumentAt(const char* path) {
  HidDeviceInfo d;
  d.path = path;
  d.vendorId = kInstrumentVendorId;
  d.productId = kInstrumentProductId;
  d.inputReportLength = kInstrumentInputReportLength;
  d.accessible = false;
  return d;
}

// The periodic look's interval where the given one is expected elsewhere: on Windows the
// system announces every device change, and no look runs beside its notices.
int LookMs(int elsewhere) {
#ifdef _WIN32
  (void)elsewhere;
  return 0;
#else
  return elsewhere;
#endif
}

// What the system does when a device comes or goes: nothing on Linux without udev (the
// look finds it); on Windows it sends WM_DEVICECHANGE to the windows registered for HID
// devices (here: to every window of this thread, as the registered one is hidden).
void AnnounceDeviceChange() {
#ifdef _WIN32
  DEV_BROADCAST_DEVICEINTERFACE_W notice{};
  notice.dbcc_size = sizeof notice;
  notice.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        SendMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, lParam);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&notice));
#endif
}

}  // namespace

class TestHidController : public QObject {
  Q_OBJECT

  // Each case gets an empty folder: the udev daemon's control socket is looked for in it.
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray ControlPath() const { return (dir_->path() + "/control").toLocal8Bit(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  void pollsEverySecondWithoutAUdevDaemon() {
    const QByteArray missing = ControlPath();
    HidDeviceController controller(std::make_unique<SilentBackend>(), nullptr, missing.constData());
    QCOMPARE(controller.PollIntervalMs(), LookMs(HidDeviceController::kPollMs));
  }

  void pollsOnlyAsASafetyNetBesideARunningUdevDaemon() {
    const QByteArray path = ControlPath();
    QFile control(QString::fromLocal8Bit(path));  // stands for the daemon's socket
    QVERIFY(control.open(QIODevice::WriteOnly));
    control.close();
    HidDeviceController controller(std::make_unique<SilentBackend>(), nullptr, path.constData());
    QCOMPARE(controller.PollIntervalMs(), LookMs(HidDeviceController::kPollWithMonitorMs));
  }

  // Found by the look where nobody announces them; on Windows by the system's notice.
  void theLookFindsChangesNobodyAnnounced() {
    const QByteArray missing = ControlPath();
    auto owned = std::make_unique<SilentBackend>();
    SilentBackend& backend = *owned;
    backend.Set({Device("a")});
    HidDeviceController controller(std::move(owned), nullptr, missing.constData());
    int changes = 0;
    controller.SetOnDeviceChange([&] { ++changes; });
    QCOMPARE(changes, 1);  // attaching the handler runs it once

    backend.Set({Device("a"), Device("b")});
    AnnounceDeviceChange();
    QTRY_COMPARE(changes, 2);
    QCOMPARE(controller.Devices().size(), size_t{2});

    backend.Set({Device("b")});
    AnnounceDeviceChange();
    QTRY_COMPARE(changes, 3);
    QCOMPARE(controller.Devices().front().path, std::string("b"));
  }

  // An attached instrument that cannot be opened is tried again at every device check,
  // though the list stays the same (granting access rights changes no list); once it is
  // open, or while no instrument is there, only changes of the list count.
  void anInstrumentThatCannotBeOpenedIsRetriedAtEveryCheck() {
    const QByteArray missing = ControlPath();
    auto owned = std::make_unique<SilentBackend>();
    SilentBackend& backend = *owned;
    backend.Set({Device("keyboard")});
    HidDeviceController controller(std::move(owned), nullptr, missing.constData());
    int checks = 0;
    std::unique_ptr<HidDevice> taken;
    controller.SetOnDeviceChange([&] {
      ++checks;
      if (!taken) taken = controller.CheckOutByCallback(MatchInstrument);
    });
    QCOMPARE(checks, 1);
    controller.Refresh();
    QCOMPARE(checks, 1);  // no instrument, nothing to retry
    QVERIFY(controller.UnopenedMatch() == nullptr);

    backend.Set({Device("keyboard"), InstrumentAt("/dev/hidraw3")});
    controller.Refresh();
    QCOMPARE(checks, 2);
    QVERIFY(!taken);
    QVERIFY(controller.UnopenedMatch() != nullptr);
    QCOMPARE(controller.UnopenedMatch()->path, std::string("/dev/hidraw3"));
    QVERIFY(!controller.UnopenedMatch()->accessible);
    for (int unchanged = 3; unchanged <= 4; ++unchanged) {
      controller.Refresh();
      QCOMPARE(checks, unchanged);
    }

    backend.openable = true;
    controller.Refresh();
    QCOMPARE(checks, 5);
    QVERIFY(taken != nullptr);
    QVERIFY(controller.UnopenedMatch() == nullptr);
    controller.Refresh();
    QCOMPARE(checks, 5);

    // The periodic look (or Windows' notice) finds it and retries, without anyone calling
    // Refresh.
    controller.CheckIn(*taken);
    taken.reset();
    backend.openable = false;
    backend.Set({InstrumentAt("/dev/hidraw4")});
    AnnounceDeviceChange();
    QTRY_COMPARE(checks, 6);
    QTRY_COMPARE_WITH_TIMEOUT(checks, 8, 3 * HidDeviceController::kPollMs);
  }

  // The list is up to a look old: by the time the listed instrument is opened, its path
  // may belong to another device (Linux reuses hidraw numbers). The device opened is
  // checked and, when it is not what was asked for, closed again and not taken.
  void aListedInstrumentThatOpensAsAnotherDeviceIsNotTaken() {
    const QByteArray missing = ControlPath();
    auto owned = std::make_unique<SilentBackend>();
    SilentBackend& backend = *owned;
    backend.Set({InstrumentAt("/dev/hidraw3")});
    backend.openable = true;
    backend.OpensAs(Device("/dev/hidraw3"));
    HidDeviceController controller(std::move(owned), nullptr, missing.constData());
    QVERIFY(controller.CheckOutByCallback(MatchInstrument) == nullptr);
    QCOMPARE(backend.openDevices.load(), 0);
    QVERIFY(controller.UnopenedMatch() == nullptr);  // no notice: it is not the instrument

    backend.OpensAs(std::nullopt);
    auto taken = controller.CheckOutByCallback(MatchInstrument);
    QVERIFY(taken != nullptr);
    QCOMPARE(backend.openDevices.load(), 1);
  }

  // Windows' notices bring no periodic look at all and the udev monitor a slow one; while
  // a matching device cannot be opened, the controller checks every second by itself.
  void anUnopenedInstrumentIsRetriedEverySecondWhateverTheLook() {
    const QByteArray path = ControlPath();
    QFile control(QString::fromLocal8Bit(path));  // stands for the daemon's socket
    QVERIFY(control.open(QIODevice::WriteOnly));
    control.close();
    auto owned = std::make_unique<SilentBackend>();
    SilentBackend& backend = *owned;
    backend.Set({InstrumentAt("/dev/hidraw3")});
    HidDeviceController controller(std::move(owned), nullptr, path.constData());
    QCOMPARE(controller.PollIntervalMs(), LookMs(HidDeviceController::kPollWithMonitorMs));
    int checks = 0;
    std::unique_ptr<HidDevice> taken;
    controller.SetOnDeviceChange([&] {
      ++checks;
      if (!taken) taken = controller.CheckOutByCallback(MatchInstrument);
    });
    QVERIFY(!taken);
    QVERIFY(controller.UnopenedMatch() != nullptr);

    backend.openable = true;  // access granted: no notice, no change of the list
    QTRY_VERIFY_WITH_TIMEOUT(taken != nullptr, HidDeviceController::kPollMs + 500);
    const int opened = checks;
    QTest::qWait(HidDeviceController::kPollMs + 200);
    QCOMPARE(checks, opened);  // taken: the retries have stopped
  }
};

QTEST_MAIN(TestHidController)
#include "tst_hid_controller.moc"
