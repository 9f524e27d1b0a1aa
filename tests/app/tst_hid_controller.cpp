// HidDeviceController: how it learns of device changes (udev monitor or the periodic look)
// and that a change it cannot be told of is still found by the look.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>

#include "app/device/hid_controller.h"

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
  std::unique_ptr<HidDevice> Open(const HidDeviceInfo&) override { return nullptr; }

 private:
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

}  // namespace

class TestHidController : public QObject {
  Q_OBJECT
 private slots:
  void pollsEverySecondWithoutAUdevDaemon() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray missing = (dir.path() + "/control").toLocal8Bit();
    HidDeviceController controller(std::make_unique<SilentBackend>(), nullptr, missing.constData());
    QCOMPARE(controller.PollIntervalMs(), HidDeviceController::kPollMs);
  }

  void pollsOnlyAsASafetyNetBesideARunningUdevDaemon() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile control(dir.path() + "/control");  // stands for the daemon's socket
    QVERIFY(control.open(QIODevice::WriteOnly));
    control.close();
    const QByteArray path = control.fileName().toLocal8Bit();
    HidDeviceController controller(std::make_unique<SilentBackend>(), nullptr, path.constData());
    QCOMPARE(controller.PollIntervalMs(), HidDeviceController::kPollWithMonitorMs);
  }

  void theLookFindsChangesNobodyAnnounced() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray missing = (dir.path() + "/control").toLocal8Bit();
    auto owned = std::make_unique<SilentBackend>();
    SilentBackend& backend = *owned;
    backend.Set({Device("a")});
    HidDeviceController controller(std::move(owned), nullptr, missing.constData());
    int changes = 0;
    controller.SetOnDeviceChange([&] { ++changes; });
    QCOMPARE(changes, 1);  // attaching the handler runs it once

    backend.Set({Device("a"), Device("b")});
    QTRY_COMPARE(changes, 2);
    QCOMPARE(controller.Devices().size(), size_t{2});

    backend.Set({Device("b")});
    QTRY_COMPARE(changes, 3);
    QCOMPARE(controller.Devices().front().path, std::string("b"));
  }
};

QTEST_MAIN(TestHidController)
#include "tst_hid_controller.moc"
