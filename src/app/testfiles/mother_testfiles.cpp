// The main window's test-file transfers: an RCF file downloaded to the instrument, and the
// test file the instrument uploads saved as an RCF file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include "app/shell/application.h"
#include "app/shell/mother.h"
#include "app/testfiles/transfer_texts.h"
#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "app/shell/core_path.h"

namespace zi516 {

namespace {

// The hourglass for as long as the object lives, whichever way the work ends.
class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

void Tell(QWidget* parent, const QString& text) {
  Dialogs::Message(parent, text, QString::fromLatin1(kApplicationTitle));
}

}  // namespace

void TfmMother::menuOpenClick() {
  const QString path = Dialogs::OpenFile(this, OpenDialog1);
  if (!path.isEmpty()) LoadAndDownloadTestFile(path);
}

void TfmMother::LoadAndDownloadTestFile(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    if (!path.isEmpty()) Tell(this, TransferTexts::kFileMissing);
    return;
  }
  TestFileImage image;
  RcfResult result;
  {
    // The hourglass only while the file is read and the image sent: a message box that
    // follows must not show under it.
    HourglassCursor busy;
    // Before the file is even opened: an unreadable file still becomes the latest.
    AddRecentFile(path);
    result = LoadRcfFile(CorePath(path), image);
  }
  if (result == RcfResult::CannotOpen) {
    ShowException(TransferTexts::CannotOpen(path));
  } else if (result == RcfResult::ReadFailed) {
    ShowException(TransferTexts::CannotRead(path));
  } else if (result != RcfResult::Ok) {
    Tell(this, TransferTexts::LoadFailure(result));
  } else {
    const auto bytes = image.bytes();
    bool sent;
    {
      HourglassCursor busy;
      sent = SendDeviceMessage(MessageType::kTestFileDownload, bytes.data(), int32_t(bytes.size()));
    }
    if (!sent) WarnTransferFailed();
  }
}

void TfmMother::menuCloseClick() {
  const uint8_t unused[4] = {};
  SendDeviceMessageOrWarn(MessageType::kUploadRequest, unused, int32_t(sizeof unused));
}

void TfmMother::SaveUploadedTestFile(std::span<const uint8_t> payload) {
  // Our own copy first: the dialog below runs the event loop, and a later message
  // overwrites the buffer `payload` lies in.
  const std::optional<TestFileImage> image = TestFileImage::FromBytes(payload);
  if (!image) {
    // Shorter than an image: nothing that could be saved, but the user asked for it.
    Tell(this, TransferTexts::ShortUpload(payload.size()));
    return;
  }
  const QString path = Dialogs::SaveFile(this, SaveDialog1);
  if (path.isEmpty()) return;

  MemoryStream rcf;
  WriteRcf(rcf, *image);
  // Written beside the target and renamed over it: a failure leaves the old file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowException(TransferTexts::CannotCreate(path));
    return;
  }
  const auto& data = rcf.Data();
  // A full disk shows as a short write with no error set: the count is what tells.
  if (file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) != qint64(data.size())) {
    file.cancelWriting();
  }
  if (!file.commit()) ShowException(TransferTexts::CannotWrite(path));
}

}  // namespace zi516
