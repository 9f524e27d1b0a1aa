// The firmware update of the main window: the check after every connection and from the
// menu, the question, and the transfer behind the progress window.
#include "app/firmware/update.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProgressBar>
#include <QThread>
#include <algorithm>
#include <memory>

#include "app/firmware/progress.h"
#include "app/shell/application.h"
#include "app/shell/mother.h"
#include "core/base/tick.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_image.h"
#include "core/firmware/package.h"

namespace zi516 {

namespace {

constexpr int kFlashEntry = 3;
constexpr int kInfoBlockEntry = 4;
// Events the update lets through: what the windows need to show themselves and repaint.
// Input is held back, and so are the device notices; the device messages that the reader
// posts are deferred by the main window.
constexpr QEventLoop::ProcessEventsFlags kUpdateEvents =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

void LetWindowsPaint() { QCoreApplication::processEvents(kUpdateEvents); }

void WaitPainting(uint32_t ms) {
  const QDeadlineTimer deadline(ms);
  do {
    LetWindowsPaint();
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 10)));
  } while (!deadline.hasExpired());
}

// Shows the transfer in fmProgress.
class ProgressWindow : public FirmwareTransferObserver {
 public:
  ~ProgressWindow() override {
    if (fmProgress == nullptr) return;
    fmProgress->hide();
    delete fmProgress;
    fmProgress = nullptr;
  }
  void TransferBegins(const FirmwareImage& image) override {
    fmProgress = new TfmProgress;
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
};

// Reads one package entry of the program's executable; on a read error shows the
// platform's report, as for any file that cannot be opened, and returns null.
std::unique_ptr<MemoryStream> ReadEntryOrReport(const QString& exe, int index) {
  auto entry = ReadPackageEntry(QFile::encodeName(exe).toStdString(), index);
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
  if (updating_) return;  // a check that the update's own waiting let in
  if (DeviceStatus.Empty() && !RequestStatus()) return;

  const auto info = ReadEntryOrReport(PackagePath, kInfoBlockEntry);
  if (!info) return;
  const auto flash = ReadEntryOrReport(PackagePath, kFlashEntry);
  if (!flash) return;
  DeviceKeyWords key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = DeviceStatus.DeviceKey(i);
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

  const uint32_t serial = DeviceStatus.SerialNumber();
  FirmwareTransferResult result;
  updating_ = true;
  {
    ProgressWindow progress;
    result = SendFirmwareImage(
        build.image, serial,
        [this](uint8_t type, std::span<const uint8_t> payload) {
          return SendDeviceMessage(type, payload.data(), static_cast<int32_t>(payload.size()));
        },
        UpdatePacing, progress);
  }
  updating_ = false;
  DispatchDeferred();
  if (result != FirmwareTransferResult::Sent)
    Dialogs::Message(this, QStringLiteral("更新失败,未连机!"), QStringLiteral("ruzedorav"),
                     MessageButtons::Ok, MessageIcon::Error);
}

}  // namespace zi516
