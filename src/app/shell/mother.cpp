#include "app/shell/mother.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/device/hid_controller.h"
#include "app/shell/build_settings.h"
#include "app/shell/glyphs.h"
#include "app/shell/screen_area.h"
#include "app/station/station_commands.h"
#include "app/ui/fonts.h"
#include "app/ui/menu_painter.h"
#include "app/ui/newabout.h"
#include "app/ui/program_icon.h"
#include "core/base/tick.h"
#include "core/device/link_stats.h"
#include "core/device/report_ring.h"
#include "core/shell/build_date.h"
#include "core/shell/splash_wait.h"

namespace zi516 {

TfmMother* fmMother = nullptr;
std::atomic<TfmMother*> MainWindowHandle{nullptr};

namespace {

struct ListColumn {
  const char* title;
  int width;
};
constexpr ListColumn kListColumns[] = {{"格式", 150}, {"载波(KHz)", 80}, {"信号幅度(V)", 100}, {"全码", 300}};

constexpr int kStatusBarHeight = 19;
constexpr int kStatusFontPixels = 12;
constexpr int kStatusPanelWidths[] = {100, 100};  // the last panel takes the rest
constexpr int kMemoHeight = 127;
constexpr int kMemoTextMargin = 2;
constexpr int kTimer1IntervalMs = 1000;

}  // namespace

QString TfmMother::Caption() {
  const QString name = QStringLiteral("红外遥控器检测仪(ZI-516)管理软件2019-专业版");
  const QString contact = QString::fromUtf8(kCaptionContact);
  return contact.isEmpty() ? name : name + QLatin1Char(' ') + contact;
}

QStringList TfmMother::HelpLines() {
  return {
      QStringLiteral("固件更新方法："),
      QStringLiteral("    运行本软件，用USB线连接ZI-516到电脑，ZI-516不用插电源，由USB供电，软件会提"),
      QStringLiteral("示"),
      QStringLiteral("更新固件，选择确定更新就可以，更新完后可以需重新录码。"),
      QStringLiteral("    如果没有提示拔下USB再插一次，如果已经是最新固件，也不会提示更新。"),
      QStringLiteral("    如果更新失败开不了机，可以同时按住“选择”键和“自动/+”键重新上电，再次更"),
      QStringLiteral("新"),
      QStringLiteral("。"),
  };
}

QString TfmMother::ManualFileName() { return QStringLiteral("ZI-516使用说明书.pdf"); }

TfmMother::TfmMother(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmMother"));
  setWindowTitle(Caption());
  setWindowIcon(ProgramIcon());
  setFont(DesignFont(QString::fromUtf8(kSongTi), 14));
  resize(kOuterWidth, kOuterHeight);
  CreateControls();
  CreateMenu();
  LoadRecentFiles();
  FormCreate();
}

TfmMother::~TfmMother() { FormDestroy(); }

void TfmMother::CreateControls() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(kStatusBarHeight);
  // The small 12-px font of a Chinese desktop's status bars, 宋体: its half-em digits leave the
  // 100-px date panel a few pixels of room after "更新:2019.06.24" (a Latin face's wider
  // digits ran into the border).
  StatusBar1->setFont(DesignFont(QString::fromUtf8(kSongTi), kStatusFontPixels));
  for (int i = 0; i < kStatusPanelCount; ++i) {
    auto* panel = new QLabel(StatusBar1);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setIndent(2);
    if (i < kStatusPanelCount - 1) {
      panel->setFixedWidth(kStatusPanelWidths[i]);
      StatusBar1->addWidget(panel);
    } else {
      // Takes the rest of the bar, and no more: a long notice there is cut, not widening
      // the window.
      panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
      panel->installEventFilter(this);  // a click copies the access notice's command
      StatusBar1->addWidget(panel, 1);
    }
    statusPanels_[i] = panel;
  }
  statusPanels_[1]->setText(QStringLiteral("版本:2014.3.0"));  // replaced in FormCreate
  statusPanels_[2]->setText(SamplingSensitivityText());
  setStatusBar(StatusBar1);

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Memo2 = new QPlainTextEdit(client);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setReadOnly(true);
  Memo2->setFixedHeight(kMemoHeight);
  Memo2->setFont(DesignFont(QString::fromUtf8(kSongTi), 16));
  // The lines break where the text says, not where the font happens to end.
  Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    QPalette pal = Memo2->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    Memo2->setPalette(pal);
  }
  Memo2->setPlainText(HelpLines().join(QLatin1Char('\n')));
  FitMemoToItsLines();

  ListView3 = new QTreeWidget(client);
  ListView3->setObjectName(QStringLiteral("ListView3"));
  ListView3->setRootIsDecorated(false);
  ListView3->setItemsExpandable(false);
  ListView3->setUniformRowHeights(true);
  ListView3->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Extended, not single, selection: rows are copied and exported together.
  ListView3->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView3->setColumnCount(int(std::size(kListColumns)));
  QStringList headers;
  for (const ListColumn& c : kListColumns) {
    headers << QString::fromUtf8(c.title);
  }
  ListView3->setHeaderLabels(headers);
  ListView3->header()->setStretchLastSection(false);
  for (int i = 0; i < int(std::size(kListColumns)); ++i) {
    ListView3->setColumnWidth(i, kListColumns[i].width);
  }
  {
    // The selected row stays marked while the list has no focus.
    QPalette pal = ListView3->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    ListView3->setPalette(pal);
  }

  SetupCodeListMenu();

  // The list fills the client area; the help text sits at the bottom above the status bar.
  layout->addWidget(ListView3, 1);
  layout->addWidget(Memo2);
  setCentralWidget(client);

  reopenPause_ = new QTimer(this);
  reopenPause_->setSingleShot(true);
  connect(reopenPause_, &QTimer::timeout, this, &TfmMother::HidCtlDeviceChange);

  // Attaching the change handler runs the first device check (before Timer1 exists).
  HidCtl = new HidDeviceController(HidDeviceController::BackendFromEnvironment(), this);
  HidCtl->setObjectName(QStringLiteral("HidCtl"));
  HidCtl->SetOnDeviceChange([this] { HidCtlDeviceChange(); });

  ImageList3 = MakeImageList();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimer1IntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TfmMother::Timer1Timer);
  Timer1->start();

  SaveDialog1 = {QStringLiteral("ZI-516 Files(*.RCF)|*.RCF|All Files(*.*)|*.*"), QStringLiteral(".RCF"), {}};
  OpenDialog1 = {
      QStringLiteral("ZI-516  Files(*.RCF)|*.RCF|All Files(*.*)|*.*"), QStringLiteral("*.RCF"), {}};
}

void TfmMother::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  auto menu = [](QWidget* parentMenu, const char* name, const QString& caption) {
    auto* m = new QMenu(caption, parentMenu);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  auto item = [this](QMenu* in, const char* name, const QString& caption, int glyph = -1,
                     const QKeySequence& shortcut = {}) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (glyph >= 0) {
      a->setProperty("glyphIndex", glyph);
      a->setIcon(QIcon(ImageList3.value(glyph)));
    }
    if (!shortcut.isEmpty()) {
      a->setShortcut(shortcut);
    }
    in->addAction(a);
    return a;
  };
  auto separator = [](QMenu* in, const char* name) {
    QAction* a = in->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  menuFile = menu(bar, "menuFile", QStringLiteral("文件(&F)"));
  bar->addMenu(menuFile);
  menuOpen = item(menuFile, "menuOpen", QStringLiteral("下载测试文件到设备"), kGlyphOpenFolder,
                  QKeySequence(Qt::CTRL | Qt::Key_O));
  menuClose = item(menuFile, "menuClose", QStringLiteral("上载测试文件保存到电脑"));
  N10 = separator(menuFile, "N10");
  menuReopen = menu(menuFile, "menuReopen", QStringLiteral("下载最近的测试文件"));
  menuFile->addMenu(menuReopen);
  MenuPainter::DrawOnly(menuReopen);
  N3 = separator(menuFile, "N3");
  menuExit = item(menuFile, "menuExit", QStringLiteral("退出(&X)"), kGlyphDoor);

  N21 = menu(bar, "N21", QStringLiteral("设备(&D)"));
  bar->addMenu(N21);
  menuSystemSetup = item(N21, "menuSystemSetup", QStringLiteral("系统设置"));
  menuDeviceSetup = item(N21, "menuDeviceSetup", QStringLiteral("设备设置(&S)"), kGlyphTools);
  menuViewDeviceInfo = item(N21, "menuViewDeviceInfo", QStringLiteral("设备信息(&I)"), kGlyphTrayArrow);
  menuDebug = menu(N21, "menuDebug", QStringLiteral("调试(&D)"));
  N21->addMenu(menuDebug);
  menuUpdate = item(menuDebug, "menuUpdate", QStringLiteral("更新固件"));
  N1 = item(menuDebug, "N1", QStringLiteral("信息窗"));
  N2 = item(menuDebug, "N2", QStringLiteral("读取状态"));

  H1 = menu(bar, "H1", QStringLiteral("帮助(&H)"));
  bar->addMenu(H1);
  N6 = item(H1, "N6", QStringLiteral("帮助(说明书)"), kGlyphBook, QKeySequence(Qt::Key_F1));
  N7 = separator(H1, "N7");
  menuAbout = item(H1, "menuAbout", QStringLiteral("关于(&A)..."), kGlyphStar);

  connect(menuFile, &QMenu::aboutToShow, this, &TfmMother::menuFileClick);
  connect(menuOpen, &QAction::triggered, this, &TfmMother::menuOpenClick);
  connect(menuClose, &QAction::triggered, this, &TfmMother::menuCloseClick);
  connect(menuUpdate, &QAction::triggered, this, [this] { menuUpdateClick(menuUpdate); });
  connect(menuViewDeviceInfo, &QAction::triggered, this, &TfmMother::menuViewDeviceInfoClick);
  connect(N1, &QAction::triggered, this, &TfmMother::N1Click);
  connect(N2, &QAction::triggered, this, &TfmMother::N2Click);
  connect(menuExit, &QAction::triggered, this, &TfmMother::menuExitClick);
  connect(N6, &QAction::triggered, this, &TfmMother::N6Click);
  connect(menuAbout, &QAction::triggered, this, &TfmMother::menuAboutClick);
  new TStationCommands(this);  // the test station's and the capture log's items
}

void TfmMother::FormCreate() {
  // A soak run samples the event queue's depth from outside: reports posted and not yet
  // handled hold their ring slots.
  if (const std::string statsPath = LinkStatsPath(); !statsPath.empty()) {
    auto* statsTimer = new QTimer(this);
    connect(statsTimer, &QTimer::timeout, this, [this, statsPath] {
      WriteLinkStats(statsPath, {messagesHandled_, SharedReportRing().HeldCount()});
    });
    statsTimer->start(kLinkStatsIntervalMs);
  }
  // Mark this instance for later ones: they find us through our socket.
  instanceChannel_.Listen([this](const QByteArray& data) {
    RestoreAndRaise();
    return WMCopyData(data);
  });

  MenuPainter::Install(this);

  MainWindowHandle.store(this, std::memory_order_release);

  // Hidden from users; service staff start the program with ZI516_DEBUG=1 to get it.
  menuDebug->menuAction()->setVisible(qgetenv("ZI516_DEBUG") == "1");
  menuSystemSetup->setVisible(false);
  menuDeviceSetup->setVisible(false);

  SetStatusPanelText(1, QStringLiteral("更新:") + QString::fromStdString(BuildDateText(kBuildDate)));
}

void TfmMother::FitMemoToItsLines() {
  // The designed box is 127 px, a hair short for eight 16-px lines inside its frame; it
  // grows just enough that every line of the help text shows whole.
  QTextDocument* doc = Memo2->document();
  doc->setDocumentMargin(kMemoTextMargin);
  qreal textHeight = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    textHeight += doc->documentLayout()->blockBoundingRect(b).height();
  }
  const int needed = int(std::ceil(textHeight)) + 2 * kMemoTextMargin + 2 * Memo2->frameWidth();
  Memo2->setFixedHeight(std::max(kMemoHeight, needed));
}

void TfmMother::FormShow() {
  FitOuterSizeAndCentre();
  if (fittedFrame_ == QSize(0, 0)) {
    zi516::WatchForTheFrame(this, [this] { FitOuterSizeAndCentre(); });
  }
  // The splash stays up at least its minimum time; the wait polls the tick on purpose,
  // neither sleeping nor running the event loop.
  if (fmAbout != nullptr && fmAbout->isVisible()) {
    while (!SplashWaitOver(TickCount(), fmAbout->SplashShownTick)) {
    }
    fmAbout->hide();
  }
}

void TfmMother::FormDestroy() {
  SaveRecentFiles();
  instanceChannel_.Close();
  // Nothing may post to a window that is going away.
  TfmMother* self = this;
  MainWindowHandle.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  // The reader reads the device object: it ends before the device and the controller go.
  ReleaseDevice();
}

void TfmMother::FitOuterSizeAndCentre() {
  // Qt sizes the client area; take the frame the window system adds off the outer size.
  // On a screen smaller than the design (in logical pixels, as at 200% scaling) the window
  // is made smaller and kept inside, so its title bar and menu stay within reach.
  const QSize frame = FrameAround(this);
  const QSize designed(kOuterWidth, kOuterHeight);
  const QRect area = AvailableArea(this);
  const QRect outer = area.isEmpty() ? QRect(frameGeometry().topLeft(), designed) : CentredInside(designed, area);
  resize(outer.size() - frame);
  move(outer.topLeft());
  fittedFrame_ = frame;
}

void TfmMother::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show by the program; un-minimising is no new show.
  if (!event->spontaneous() && !shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void TfmMother::closeEvent(QCloseEvent* event) {
  // A firmware transfer is not abandoned halfway.
  if (updating_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  // Closing the main window ends the program, whatever other windows are open.
  if (event->isAccepted()) {
    QCoreApplication::quit();
  }
}

QString TfmMother::SamplingSensitivityText() { return QStringLiteral("自动测试机模式采样灵敏度：0.5V"); }

QString TfmMother::StatusPanelText(int panel) const {
  return (panel >= 0 && panel < kStatusPanelCount) ? statusPanels_[panel]->text() : QString();
}

void TfmMother::SetStatusPanelText(int panel, const QString& text) {
  if (panel >= 0 && panel < kStatusPanelCount) {
    statusPanels_[panel]->setText(text);
  }
}

int TfmMother::WMCopyData(const QByteArray&) { return 0; }

void TfmMother::RestoreAndRaise() {
  if (isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  if (!isVisible()) {
    show();
  }
  raise();
  activateWindow();
}

void TfmMother::menuExitClick() { close(); }

void TfmMother::N6Click() {
  // Checked first so that a missing manual shows nothing, not the desktop's error box.
  const QFileInfo manual(QDir::current(), ManualFileName());
  if (manual.isFile()) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(manual.absoluteFilePath()));
  }
}

void TfmMother::menuAboutClick() {
  if (fmAbout != nullptr) {
    fmAbout->exec();
  }
}

void TfmMother::Timer1Timer() {
  // One tick per enabling: the device code enables the timer again after each connection.
  if (updating_ || checking_) return;  // a check runs: ask again on the next tick
  Timer1->stop();
  if (RequestStatus()) menuUpdateClick(nullptr);
}

}  // namespace zi516
