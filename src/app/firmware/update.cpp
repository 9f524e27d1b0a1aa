// The firmware update of the main window: the check after every connection and from the
// menu, the question, and the transfer behind the progress window.
#include "app/firmware/update.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/firmware/progress.h"
#include "app/shell/application.h"
#include "app/shell/mother.h"
#include "core/base/tick.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_image.h"
#include "core/firmware/package.h"
#include "app/shell/core_path.h"

namespace zi516 {

namespace {

constexpr int kFlashEntry = 3;
constexpr int kInfoBlockEntry = 4;
// Events the update lets through: what the windows need to show themselves and repaint,
// and the user's input, which InputDropper throws away. Socket notices wait; the device
// changes and the device messages that arrive meanwhile are held by the main window
// until the transfer ends.
constexpr QEventLoop::ProcessEventsFlags kUpdateEvents = QEventLoop::ExcludeSocketNotifiers;

void LetWindowsPaint() { QCoreApplication::processEvents(kUpdateEvents); }

void WaitPainting(uint32_t ms) {
  const QDeadlineTimer deadline(ms);
  do {
    LetWindowsPaint();
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 10)));
  } while (!deadline.hasExpired());
}

// While it exists, the user's input to every window of the program is dropped. Input held
// back instead would run once the transfer is over: a click on a menu during the update
// would open it then, a click on a command would run it.
class InputDropper : public QObject {
 public:
  InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
        // Accepted: the shortcut map then takes the key for no shortcut.
        event->accept();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }
};

// Shows the transfer in fmProgress.
class ProgressWindow : public FirmwareTransferObserver {
 public:
  explicit ProgressWindow(QWidget* owner) : owner_(owner) {}
  ~ProgressWindow() override {
    if (fmProgress == nullptr) return;
    fmProgress->hide();
    delete fmProgress;
    fmProgress = nullptr;
  }
  void TransferBegins(const FirmwareImage& image) override {
    fmProgress = new TfmProgress(owner_);
    fmProgress->show();
    fmProgress->repaint();
    // Maximum first: the gauge refuses a minimum above its maximum.
    fmProgress->CGauge1->setMaximum(static_cast<int>(image.end));
    fmProgress->CGauge1->setMinimum(static_cast<int>(kFirmwareStart));
    LetWindowsPaint();
  }
  void BlockBegins(uint32_t offset) override {
    fmProgress->CGauge1->setValue(static_cast<int>(offset));
    fmProgress->CGauge1->repaint();
    LetWindowsPaint();
  }

 private:
  QWidget* owner_;
};

// Reads one package entry of the program's executable; on a read error shows the
// platform's report, as for any file that cannot be opened, and returns null.
std::unique_ptr<MemoryStream> ReadEntryOrReport(const QString& exe, int index) {
  auto entry = ReadPackageEntry(CorePath(exe), index);
  if (!entry) {
    QFile file(exe);
    file.open(QIODevice::ReadOnly);
    ShowException(QStringLiteral("Cannot open file \"%1\". %2").arg(exe, file.errorString()));
  }
  return entry;
}

}  // namespace

QString ProgramExecutablePath() { return QCoreApplication::applicationFilePath(); }

FirmwarePacing ProgramUpdatePacing() {
  FirmwarePacing pacing = RealFirmwarePacing();
  pacing.Sleep = &WaitPainting;
  return pacing;
}

void TfmMother::menuUpdateClick(QObject* Sender) {
  // One check at a time: the question's event loop lets a Timer1 tick (after a reconnection)
  // or a reader's notice through, and none of them may start a second check inside it.
  if (checking_ || updating_) return;
  checking_ = true;
  const auto endCheck = qScopeGuard([this] { checking_ = false; });

  if (DeviceStatus.Empty() && !RequestStatus()) return;
  // The instrument the image is built for, taken together: the question below lets
  // device changes through, and the transfer must go to this instrument or nowhere.
  const uint32_t connection = connections_;
  const uint32_t serial = DeviceStatus.SerialNumber();
  DeviceKeyWords key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = DeviceStatus.DeviceKey(i);
  const auto sameInstrument = [&] {
    if (!Session || !Session->ReaderRunning() || connections_ != connection) return false;
    if (DeviceStatus.SerialNumber() != serial) return false;
    for (size_t i = 0; i < key.size(); ++i)
      if (DeviceStatus.DeviceKey(i) != key[i]) return false;
    return true;
  };
  const auto reportFailure = [this] {
    Dialogs::Message(this, QStringLiteral("更新失败,未连机!"), QStringLiteral("ruzedorav"),
                     MessageButtons::Ok, MessageIcon::Error);
  };

  const auto info = ReadEntryOrReport(PackagePath, kInfoBlockEntry);
  if (!info) return;
  const auto flash = ReadEntryOrReport(PackagePath, kFlashEntry);
  if (!flash) return;
  const FirmwareBuild build =
      BuildFirmwareImageFromPackage(flash->Data(), info->Data(), DefaultInfoBlock(), key);
  if (build.error == FirmwareBuildError::NothingToSend) {
    // A release without firmware above the boot loader: sending it would erase the
    // instrument's firmware for nothing.
    Dialogs::Message(this, QStringLiteral("程序携带的固件为空,无法更新!"), QStringLiteral("更新固件提示"),
                     MessageButtons::Ok, MessageIcon::Warning);
    return;
  }
  if (build.error != FirmwareBuildError::None) return;

  if (build.image.checksum == DeviceStatus.FirmwareChecksum()) {
    if (Sender != nullptr)
      Dialogs::Message(this, QStringLiteral("固件已经是最新版本，不必更新!"),
                       QString::fromLatin1(kApplicationTitle));
    return;
  }
  if (Dialogs::Message(this, QStringLiteral("固件需要更新,设备更新后可能会自动恢复出厂设置,是否进行更新?"),
                       QStringLiteral("更新固件提示"), MessageButtons::YesNo) != MessageResult::Yes)
    return;
  // Unplugged, replugged or another instrument while the question was open: the image
  // was built for an instrument that is not (or no longer known to be) there.
  if (!sameInstrument()) {
    reportFailure();
    return;
  }

  FirmwareTransferResult result;
  updating_ = true;
  {
    InputDropper dropInput;
    ProgressWindow progress(this);
    // Device changes are held while updating_, so the session cannot change underneath;
    // should it, the rest of the image must not go to a connection that saw no start.
    result = SendFirmwareImage(
        build.image, serial,
        [this, connection](uint8_t type, std::span<const uint8_t> payload) {
          return connections_ == connection &&
                 SendDeviceMessage(type, payload.data(), static_cast<int32_t>(payload.size()));
        },
        UpdatePacing, progress);
  }
  updating_ = false;
  DispatchDeferred();
  if (result == FirmwareTransferResult::Sent) return;
  // The instrument is still there (a write failed, not the link): ask again on the next
  // tick, as after a connection. A new connection has armed the timer by itself.
  if (Session && Session->ReaderRunning()) Timer1->start();
  reportFailure();
}

}  // namespace zi516
