// The main window's share of the device link: connection, report hand-over from the
// reader thread, sending, the status request and the routing of inbound messages.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>

#include "app/device/hid_controller.h"
#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "core/base/gbk.h"
#include "core/base/tick.h"
#include "core/device/access_hint.h"
#include "core/device/instrument_match.h"

namespace zi516 {

const QEvent::Type CommNotifyEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type ReaderEndedEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

ReportRing& SharedReportRing() {
  // One ring per process, kept across readers, so SlotIndex carries on after a reconnect.
  static ReportRing ring;
  return ring;
}

namespace {

QString FromGbk(std::span<const uint8_t> bytes) {
  return QString::fromStdString(GbkToUtf8Lossy({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

QString FromGbk(const std::string& bytes) { return QString::fromStdString(GbkToUtf8Lossy(bytes)); }

// The reader thread's hand-over: an event to the main window once it is there.
bool PostToMainWindow(uint32_t slot, uint32_t connection) {
  TfmMother* window = MainWindowHandle.load(std::memory_order_acquire);
  if (window == nullptr) return false;  // not yet created: the report is dropped
  QCoreApplication::postEvent(window, new CommNotifyEvent(slot, connection));
  return true;
}

}  // namespace

void TfmMother::ReleaseDevice() {
  if (!Session) return;
  HidCtl->CheckIn(Session->Device());
  Session.reset();  // stops and joins the reader before the device and the lock go
}

void TfmMother::HidCtlDeviceChange() {
  // A firmware transfer keeps its connection to the end; the change is handled after it.
  if (updating_) {
    deviceChangeDuringUpdate_ = true;
    return;
  }
  // A reader that has ended means the instrument went away, even when a quick replug has
  // brought it back under the same path before the device list was read again.
  if (Session && (!HidCtl->IsPlugged(Session->Device()) || Session->ReaderEnded())) {
    const uint32_t lasted = TickCount() - connectedAt_;
    quickEnds_ = Session->ReaderEnded() && lasted < kReopenPauseMs ? quickEnds_ + 1 : 0;
    if (quickEnds_ >= 2) reopenPause_->start(static_cast<int>(kReopenPauseMs - lasted));
    ReleaseDevice();
    DeviceStatus.Clear();
  }
  if (Session) return;  // still attached: nothing changes
  if (reopenPause_->isActive()) {
    SetStatusPanelText(0, QStringLiteral("设备未连接"));
    return;
  }

  // A device opened again is a new connection, whatever its path.
  std::unique_ptr<HidDevice> device = HidCtl->CheckOutByCallback(MatchInstrument);
  SetStatusPanelText(0, device ? QStringLiteral("设备已连接") : QStringLiteral("设备未连接"));
  // An instrument that is there but cannot be opened is said so; the controller retries
  // the open on every device check.
  ShowAccessNotice(HidCtl->UnopenedMatch());
  if (!device) return;

  // Only one running instance reads the instrument: the session takes the device lock.
  Session = std::make_unique<InstrumentSession>(std::move(device), HidCtl->Backend().InstrumentLockName());
  const uint32_t connection = ++connections_;
  auto post = [connection](uint32_t slot) { return PostToMainWindow(slot, connection); };
  const bool reading = Session->StartReader(SharedReportRing(), post, [this] {
    QCoreApplication::postEvent(this, new ReaderEndedEvent);
  });
  if (!reading) return;  // another instance reads it; the device stays checked out
  connectedAt_ = TickCount();
  if (Timer1 != nullptr) Timer1->start();
}

void TfmMother::ReaderEnded() {
  // The list may not show the removal yet (or ever, after a quick replug): read it again,
  // so that a later arrival is seen as a change, then handle the change.
  HidCtl->Refresh();
  HidCtlDeviceChange();
}

void TfmMother::ShowAccessNotice(const HidDeviceInfo* unopened) {
  if (unopened == nullptr) {
    if (accessNotice_.isEmpty()) return;
    accessNotice_.clear();
    accessNoticePath_.clear();
    accessCommand_.clear();
    SetStatusPanelText(2, SamplingSensitivityText());
    statusPanels_[2]->setToolTip({});
    statusPanels_[2]->unsetCursor();
    return;
  }
  if (!accessNotice_.isEmpty() && accessNoticePath_ == unopened->path) return;  // said already
  // The panel is narrow: what to do comes first, the tip holds the whole of it.
  const QString path = QString::fromStdString(unopened->path);
  QString tip;
  if (unopened->accessible) {
    accessCommand_.clear();
    accessNotice_ = QStringLiteral("设备已插入，但无法打开（%1）").arg(path);
    tip = accessNotice_.toHtmlEscaped();
    statusPanels_[2]->unsetCursor();
  } else {
    accessCommand_ = QString::fromStdString(UdevRuleInstallCommand());
    accessNotice_ = QStringLiteral("设备已插入但无权打开，单击复制安装访问规则的命令：") + accessCommand_;
    tip = QStringLiteral(
              "设备已插入（%1），但当前用户无权打开。<br>安装访问规则的命令（单击状态栏复制），"
              "执行后即可连接，无需重新插拔：<br><tt>%2</tt>")
              .arg(path.toHtmlEscaped(), accessCommand_.toHtmlEscaped());
    statusPanels_[2]->setCursor(Qt::PointingHandCursor);
  }
  accessNoticePath_ = unopened->path;
  SetStatusPanelText(2, accessNotice_);
  statusPanels_[2]->setToolTip(tip);
}

bool TfmMother::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusPanels_[2] && event->type() == QEvent::MouseButtonRelease &&
      !accessCommand_.isEmpty() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    QGuiApplication::clipboard()->setText(accessCommand_);
    QToolTip::showText(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                       QStringLiteral("命令已复制到剪贴板"), statusPanels_[2]);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TfmMother::SendDeviceMessage(uint8_t type, const uint8_t* payload, int32_t length) {
  const bool readerRunning = Session && Session->ReaderRunning();
  return zi516::SendDeviceMessage(CurrentDevice(), readerRunning, type, payload, length);
}

bool TfmMother::SendDeviceMessageOrWarn(uint8_t type, const uint8_t* payload, int32_t length) {
  if (SendDeviceMessage(type, payload, length)) return true;
  WarnTransferFailed();
  return false;
}

void TfmMother::WarnTransferFailed() {
  Dialogs::Message(this, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"), QStringLiteral("错误"),
                   MessageButtons::Ok, MessageIcon::Warning);
}

bool TfmMother::RequestStatus() { return Session && Session->RequestStatus(DeviceStatus, TickCount()); }

void TfmMother::customEvent(QEvent* event) {
  if (event->type() == CommNotifyEvent::kType) {
    const auto* notify = static_cast<CommNotifyEvent*>(event);
    // During an update device messages wait; once some wait, later ones queue behind them.
    if (updating_ || !deferredSlots_.empty()) {
      deferredSlots_.emplace_back(notify->Slot, notify->Connection);
      return;
    }
    WMCommNotify(notify->Slot, notify->Connection);
    return;
  }
  if (event->type() == ReaderEndedEvent::kType) {
    // Like the other device notices, held back while an update runs.
    if (updating_)
      readerEndedDuringUpdate_ = true;
    else
      ReaderEnded();
    return;
  }
  QMainWindow::customEvent(event);
}

void TfmMother::DispatchDeferred() {
  if (!updating_ && (readerEndedDuringUpdate_ || deviceChangeDuringUpdate_)) {
    readerEndedDuringUpdate_ = deviceChangeDuringUpdate_ = false;
    ReaderEnded();
  }
  // A consumer may run a nested event loop; reports posted meanwhile join the queue's end.
  while (!updating_ && !deferredSlots_.empty()) {
    const auto [slot, connection] = deferredSlots_.front();
    deferredSlots_.pop_front();
    WMCommNotify(slot, connection);
  }
}

void TfmMother::WMCommNotify(uint32_t slot, uint32_t connection) {
  ReportRing& ring = SharedReportRing();
  // Not reset at connect time: reports of the old reader may still be queued behind it.
  if (connection != assembledConnection_) {
    assembledConnection_ = connection;
    InboundAssembler->State = 0;
    InboundAssembler->ClearComplete();
  }
  AssembleReport(*InboundAssembler, ring.Body(slot));
  ring.Release(slot);
  if (!InboundAssembler->IsComplete()) return;
  // Cleared before the dispatch: a consumer may run a nested event loop, during which
  // later reports are assembled into the same buffer (consumers copy what they keep).
  InboundAssembler->ClearComplete();
  DispatchInbound(InboundAssembler->Type, InboundAssembler->Message());
}

void TfmMother::DispatchInbound(uint32_t type, std::span<const uint8_t> payload) {
  ++messagesHandled_;
  switch (type) {
    case MessageType::kLogLine: {
      // The text up to its zero, or to the payload's end when the zero is missing.
      const auto zero = std::find(payload.begin(), payload.end(), uint8_t{0});
      if (fmInfo != nullptr) fmInfo->AppendLogLine(FromGbk(payload.first(zero - payload.begin())));
      break;
    }
    case MessageType::kTestFileUpload:
      SaveUploadedTestFile(payload);
      break;
    case MessageType::kCodeCaptured:
      AddCodeRow(ParseCodeRecord(payload));
      break;
    case MessageType::kWaveform:
      // Kept by the window, hidden or not, until the next waveform replaces it.
      if (fmInfo != nullptr) fmInfo->PlotCarrierWave(payload);
      break;
    // Every other type is ignored.
    default:
      break;
  }
}

void TfmMother::AddCodeRow(const CodeRecord& record) {
  const std::string sep = QLocale().decimalPoint().toStdString();
  auto* item = new QTreeWidgetItem(ListView3);
  item->setText(0, FromGbk(record.formatText));
  item->setText(1, QString::fromStdString(CarrierText(record.carrier, sep)));
  item->setText(2, QString::fromStdString(AmplitudeText(record.amplitude, sep)));
  item->setText(3, FromGbk(record.fullCode));
  const std::string arrived = LocalArrivalTime(std::chrono::system_clock::now());
  item->setData(0, kArrivalRole, QString::fromStdString(arrived));
  item->setData(0, kCsvRowRole, QString::fromStdString(CodeCsvRow(record, arrived)));
  if (ListView3->topLevelItemCount() > kMaxCodeRows) delete ListView3->takeTopLevelItem(0);
  ListView3->scrollToBottom();
  emit CodeCaptured(record);
}

void TfmMother::menuViewDeviceInfoClick() {
  Dialogs::Message(this, QString::fromStdString(DeviceInfoText(DeviceStatus)), QStringLiteral("设备信息"),
                   MessageButtons::Ok, MessageIcon::Information);
}

void TfmMother::N1Click() {
  if (fmInfo != nullptr) fmInfo->show();
}

void TfmMother::N2Click() {
  const uint8_t unused = 0;
  SendDeviceMessage(MessageType::kReadStatus, &unused, 1);
}

}  // namespace zi516
