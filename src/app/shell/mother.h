#pragma once
// The main window: the code list, the help text, the status bar and the menu that
// reaches every command. It owns the device link (added by the device code).
#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <memory>
#include <span>
#include <utility>

#include "app/firmware/update.h"
#include "app/shell/dialogs.h"
#include "app/shell/single_instance.h"
#include "core/base/named_mutex.h"
#include "core/device/code_record.h"
#include "core/device/device_status.h"
#include "core/device/framing.h"
#include "core/device/instrument_session.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/shell/recent_files.h"

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QTreeWidget;

namespace zi516 {

class HidDeviceController;

// Item data of a code-list row (column 0): its arrival time and its CSV row.
inline constexpr int kArrivalRole = 0x0100 + 1;  // Qt::UserRole + 1
inline constexpr int kCsvRowRole = 0x0100 + 2;

// Posted by the reader thread for each report it put into the ring: the slot to take, and
// the connection whose reader read it (events of an ended connection may still be queued
// when the next one begins).
class CommNotifyEvent : public QEvent {
 public:
  static const QEvent::Type kType;
  CommNotifyEvent(uint32_t slot, uint32_t connection) : QEvent(kType), Slot(slot), Connection(connection) {}
  const uint32_t Slot;
  const uint32_t Connection;
};

// Posted by the reader thread when it has ended by itself: the instrument is gone, even
// if it is already back under the same path.
class ReaderEndedEvent : public QEvent {
 public:
  static const QEvent::Type kType;
  ReaderEndedEvent() : QEvent(kType) {}
};

// The ring of input-report slots shared by every reader this process starts.
ReportRing& SharedReportRing();

class TfmMother : public QMainWindow {
  Q_OBJECT
 public:
  // Outer size of the window, frame and title bar included.
  static constexpr int kOuterWidth = 660;
  static constexpr int kOuterHeight = 577;
  static constexpr int kStatusPanelCount = 3;

  explicit TfmMother(QWidget* parent = nullptr);
  ~TfmMother() override;

  // The window's caption: the program's name, followed by the maker's contact details when
  // the build sets them (ZI516_CAPTION_CONTACT; none by default).
  static QString Caption();
  // The eight lines of the help text in Memo2.
  static QStringList HelpLines();
  // The manual that F1 opens, relative to the current directory.
  static QString ManualFileName();

  // Paints a caption bar of `size` at the canvas's origin: the "CAPTION_BMP" strip
  // stretched over all but the last 92 pixels, "CAPTION_BMP1" with its button faces
  // there, and `text` in white in `font` at x = 6, centred by the height of "H". Uses no
  // state of the main window.
  static void PaintCaptionBar(QPainter& canvas, QSize size, const QFont& font, const QString& text);
  // Top of the caption text: (barHeight − textHeight) / 2, truncated toward zero.
  static int CaptionTextTop(int barHeight, int textHeight) { return (barHeight - textHeight) / 2; }

  // The designed text of the last status panel.
  static QString SamplingSensitivityText();
  // Text of status-bar panel 0 … 2; an empty string for another index.
  QString StatusPanelText(int panel) const;
  // Sets the text of status-bar panel 0 … 2; another index is ignored.
  void SetStatusPanelText(int panel, const QString& text);

  // Handler of a message forwarded by a second instance: it takes no action on the
  // text. Returns 0, the answer the sender receives.
  int WMCopyData(const QByteArray& data);

  // Device link. The handler of the controller's change notice, and of the reader's
  // notice that it has ended: releases a vanished instrument (one whose reader ended
  // counts as vanished, though its path may be listed again), takes a newly attached one
  // and starts its reader. During a firmware update it only notes the change, which is
  // handled once the update is over.
  void HidCtlDeviceChange();
  // The text of the last status panel while an attached instrument cannot be opened; empty
  // otherwise. With missing access rights it ends with the command that installs the
  // access rule, which a click on the panel copies.
  QString AccessNotice() const { return accessNotice_; }
  // Frames and writes one message; false when no instrument is open, no reader runs, or
  // a report could not be written.
  bool SendDeviceMessage(uint8_t type, const uint8_t* payload, int32_t length);
  // As SendDeviceMessage, and on failure shows the transfer warning.
  bool SendDeviceMessageOrWarn(uint8_t type, const uint8_t* payload, int32_t length);
  // The transfer warning: a message could not be sent.
  void WarnTransferFailed();
  // Asks the instrument for its status and waits (blocking) up to 5 s for the reply; true
  // when DeviceStatus now holds it.
  bool RequestStatus();
  // A report the reader put into ring slot `slot`: assemble it, dispatch a finished message.
  // A report of another connection than the last one assembled starts the assembler
  // afresh: a message cut off by an unplug must not swallow the new connection's.
  void WMCommNotify(uint32_t slot, uint32_t connection);
  // Routes one complete inbound message; reads nothing beyond `payload`.
  void DispatchInbound(uint32_t type, std::span<const uint8_t> payload);
  // Appends one code to the list, keeping at most kMaxCodeRows rows, and tells CodeCaptured.
  void AddCodeRow(const CodeRecord& record);
  static constexpr int kMaxCodeRows = 500;
  // The code list's context menu: copy (Ctrl+C), select all, export as CSV, clear. Each
  // row keeps its arrival time and its CSV row (the columns of `zi516-cli monitor --format
  // csv`) in item data.
  void SetupCodeListMenu();
  // The selected rows as tab-separated text with a header row, arrival time first.
  QString CodeRowsText() const;
  void CopyCodeRows();
  // Saves the selection (when it holds more than one row) or all rows as UTF-8 CSV where
  // the save dialog says, atomically.
  void ExportCodeRows();
  QMenu* codeListMenu = nullptr;
  QAction* actCopyRows = nullptr;
  QAction* actSelectAllRows = nullptr;
  QAction* actExportRows = nullptr;
  QAction* actClearRows = nullptr;
  FileDialogSettings CsvSaveDialog;

  // Test files. menuOpenClick runs OpenDialog1 and downloads the chosen file;
  // LoadAndDownloadTestFile reads an RCF file and sends it as a type-6 message, telling
  // the user when the file is missing or unreadable; menuCloseClick asks the instrument
  // for its test file; SaveUploadedTestFile saves the image of a type-3 message where
  // SaveDialog1 says, atomically (an existing file survives a failed save).
  void menuOpenClick();
  void LoadAndDownloadTestFile(const QString& path);
  void menuCloseClick();
  void SaveUploadedTestFile(std::span<const uint8_t> payload);

  // Recent files. menuFileClick runs each time the file menu opens and refills
  // menuReopen; each item downloads its entry again (ReopenFileClick).
  void menuFileClick();
  void RebuildReopenMenu(QMenu* menu);
  void ReopenFileClick(const QAction* item);
  // Puts `path` at the top of RecentFiles; a path the file's 8-bit encoding cannot hold
  // is left out rather than stored garbled.
  void AddRecentFile(const QString& path);
  // The paths of RecentFiles as the program spells them, most recent first.
  QStringList RecentFilePaths() const;
  // Where "Reopen.txt" lives: in InstallDir when the program runs from its build tree
  // (kBuildTreeMarker beside it) and may write there, otherwise in the user's
  // configuration folder: an installed program's folder is no place for it, even for
  // root, who could write there.
  static QString RecentFilesPath();
  static constexpr char kBuildTreeMarker[] = "zi516-build-tree.txt";

  // Menu handlers of this window.
  void menuViewDeviceInfoClick();
  void N1Click();
  void N2Click();
  void menuExitClick();
  void N6Click();
  void menuAboutClick();
  void Timer1Timer();

  // Firmware update (app/firmware). `Sender` null is the silent check after a connection:
  // an instrument that is up to date then gives no message.
  void menuUpdateClick(QObject* Sender);
  // The executable whose package carries the firmware release: the program's own.
  QString PackagePath = ProgramExecutablePath();
  // Waits and nonce numbers of the transfer; the real ones repaint the windows while
  // they wait (tests replace them).
  FirmwarePacing UpdatePacing = ProgramUpdatePacing();
  // True while an update runs; device messages and device changes then wait until it ends.
  bool Updating() const { return updating_; }
  // True from the start of a firmware check to its end, question and transfer included.
  bool Checking() const { return checking_; }
  // Counts the sessions this window has opened: a replugged instrument is a new connection.
  uint32_t ConnectionNumber() const { return connections_; }

  // Controls and components, in the order the window creates them.
  QStatusBar* StatusBar1 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QTreeWidget* ListView3 = nullptr;
  QList<QPixmap> ImageList3;
  QTimer* Timer1 = nullptr;
  FileDialogSettings SaveDialog1;
  FileDialogSettings OpenDialog1;

  // Menu MainMenu1. Items whose commands live elsewhere are connected by that code.
  QMenu* menuFile = nullptr;
  QAction* menuOpen = nullptr;
  QAction* menuClose = nullptr;
  QAction* N10 = nullptr;
  QMenu* menuReopen = nullptr;
  QAction* N3 = nullptr;
  QAction* menuExit = nullptr;
  QMenu* N21 = nullptr;
  QAction* menuSystemSetup = nullptr;
  QAction* menuDeviceSetup = nullptr;
  QAction* menuViewDeviceInfo = nullptr;
  QMenu* menuDebug = nullptr;
  QAction* menuUpdate = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QMenu* H1 = nullptr;
  QAction* N6 = nullptr;
  QAction* N7 = nullptr;
  QAction* menuAbout = nullptr;

  // Device link, owned by this window. The session holds the checked-out instrument, the
  // device lock, the reader and the reply assembler; null while no instrument is taken.
  HidDeviceController* HidCtl = nullptr;
  std::unique_ptr<InstrumentSession> Session;
  // The instrument checked out, or null.
  HidDevice* CurrentDevice() const { return Session ? &Session->Device() : nullptr; }
  // The device lock while this window holds it (or could not establish it), else null.
  const NamedMutex* DeviceMutex() const { return Session ? Session->DeviceLock() : nullptr; }
  // The reader (running, or ended after a failed read), or null.
  TDevInThread* ReaderThread() const { return Session ? Session->Reader() : nullptr; }
  // Large buffer: on the heap, so a window on the stack stays small.
  std::unique_ptr<MessageAssembler> InboundAssembler = std::make_unique<MessageAssembler>();
  zi516::DeviceStatus DeviceStatus;

  // Recent test files, loaded by the constructor and saved by FormDestroy.
  zi516::RecentFiles RecentFiles;

 signals:
  // Every code the list shows, as it arrives (the capture log, the test station).
  void CodeCaptured(const zi516::CodeRecord& record);

 protected:
  void customEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FitOuterSizeAndCentre();
  void FitMemoToItsLines();
  void RestoreAndRaise();
  void ReleaseDevice();
  void LoadRecentFiles();
  void SaveRecentFiles();
  // Handles a device change held during an update, then hands the device messages that
  // waited to WMCommNotify, in order.
  void DispatchDeferred();
  void ReaderEnded();
  // Shows, once per appearance of the device, that `unopened` is attached but cannot be
  // opened; with null, takes the notice away again.
  void ShowAccessNotice(const HidDeviceInfo* unopened);

  QLabel* statusPanels_[kStatusPanelCount] = {};
  InstanceChannel instanceChannel_;
  bool shownOnce_ = false;
  bool updating_ = false;
  bool checking_ = false;
  // Sessions opened so far, and a device change noted during an update (handled after it).
  uint32_t connections_ = 0;
  bool deviceChangeDuringUpdate_ = false;
  // Connections whose readers end sooner than this after they began, twice or more in a
  // row, are to a device that fails its reads: the next open waits out the rest of this
  // pause instead of following at once, over and over. (One such end is a quick replug.)
  static constexpr uint32_t kReopenPauseMs = 1000;
  uint32_t connectedAt_ = 0;              // TickCount when the current session's reader started
  int quickEnds_ = 0;                     // connections in a row whose reader ended that soon
  QTimer* reopenPause_ = nullptr;         // single shot: the device check after the pause
  uint32_t assembledConnection_ = 0;   // the connection whose reports InboundAssembler holds
  // Ring slots posted during an update with their connection, oldest first.
  std::deque<std::pair<uint32_t, uint32_t>> deferredSlots_;
  bool readerEndedDuringUpdate_ = false;  // handled once the update is over
  uint64_t messagesHandled_ = 0;          // inbound messages dispatched, for soak runs ($ZI516_STATS)
  QString accessNotice_;                  // the notice in the last status panel, or empty
  std::string accessNoticePath_;          // the device it is about
  QString accessCommand_;                 // what a click on the notice copies, or empty
  // The frame the last fit took off the outer size (none: a later frame is watched for).
  QSize fittedFrame_;
};

// The main window, created at start-up; null until then.
extern TfmMother* fmMother;
// The main window once FormCreate has run, null before and after it exists. The reader
// thread reads it before posting a report, and drops the report while it is null.
extern std::atomic<TfmMother*> MainWindowHandle;

}  // namespace zi516
