/*
 * A test-station window that checks each unit against a list of expected codes. LoadList parses a
 * file and hands it to StartList. BeginUnit resets per-unit state and builds a CodeCheck, Captured
 * and CodeTimedOut feed it, and Finish records the verdict. The state moves from kNoList to
 * kWaitingSerial or kRunning and ends in kPassed or kFailed. codeTimer, autoNextTimer, the
 * Space/F5 shortcuts and the serial field drive these steps. Each verdict becomes one CSV row
 * through a CsvLog whose header depends on the list's length. The options live in the user's
 * QSettings group "Station"; the pass and fail counts live only in memory.
 */
#include "app/station/station.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shell/application.h"
#include "app/shell/dialogs.h"
#include "app/ui/fonts.h"
#include "core/base/csv.h"
#include "core/base/gbk.h"

namespace zi516 {
namespace {

// The program's colours: the menus' light face and green, and a plain red and green for
// the verdicts, white on them.
const QColor kRunningFace(0x5A, 0x6E, 0x82);
const QColor kPassFace(0x1E, 0x8C, 0x32);
const QColor kFailFace(0xC8, 0x28, 0x28);
const QColor kAwaitedRow(0xFF, 0xEE, 0xA8);
const QColor kPassText(0x18, 0x78, 0x28);
const QColor kFailText(0xB4, 0x1E, 0x1E);

constexpr double kDefaultTimeoutSeconds = 30;  // as zi516-cli monitor --expect
constexpr double kDefaultAutoNextSeconds = 3;
constexpr int kVerdictPixels = 88;
constexpr int kRowHeight = 26;

// Order of the tree's columns. kColumnCount sizes the widths array and must stay last; the header
// labels follow the same order.
enum Column {
  kColIndex,
  kColFormat,
  kColCode,
  kColLimits,
  kColState,
  kColReason,
  kColCaptured,
  kColumnCount
};

// Same scope, organisation and application name as the capture log's settings, so both live in one
// per-user store.
QSettings UserSettings() {
  return QSettings(QSettings::UserScope, QString::fromLatin1(kApplicationTitle),
                   QString::fromLatin1(kApplicationTitle));
}

QString Number2(double v) { return QString::number(v, 'f', 2); }

// Only the limits that are set appear. Two carrier bounds form a range such as "36.00~40.00 kHz",
// a single bound gets "≥" or "≤", and the amplitude minimum follows, separated by two spaces. An
// entry with no limits gives an empty string.
QString LimitsText(const ExpectedCode& e) {
  QStringList parts;
  if (e.carrierMinKhz && e.carrierMaxKhz)
    parts << Number2(*e.carrierMinKhz) + QStringLiteral("~") + Number2(*e.carrierMaxKhz) +
                 QStringLiteral(" kHz");
  else if (e.carrierMinKhz)
    parts << QStringLiteral("≥") + Number2(*e.carrierMinKhz) + QStringLiteral(" kHz");
  else if (e.carrierMaxKhz)
    parts << QStringLiteral("≤") + Number2(*e.carrierMaxKhz) + QStringLiteral(" kHz");
  if (e.minAmplitudeV) parts << QStringLiteral("≥") + Number2(*e.minAmplitudeV) + QStringLiteral(" V");
  return parts.join(QStringLiteral("  "));
}

// "NEC 00FF-A25D  38.00 kHz  2.50 V": what was captured, as the window and the results
// file show it.
QString CapturedText(const CodeRecord& r) {
  // The device's texts arrive as GBK. They are converted leniently and trimmed, because
  // fixed-width fields may carry padding.
  auto text = [](const std::string& gbk) { return QString::fromStdString(GbkToUtf8Lossy(gbk)).trimmed(); };
  return text(r.formatText) + QLatin1Char(' ') + text(r.fullCode) + QStringLiteral("  ") +
         QString::fromStdString(CarrierText(r.carrier, ".")) + QStringLiteral(" kHz  ") +
         QString::fromStdString(AmplitudeText(r.amplitude, ".")) + QStringLiteral(" V");
}

}  // namespace

// Gives the operator's wording for each mismatch kind, with the measured value and the limit to
// two decimals. The return after the switch covers a value outside the enumerators.
QString TfmStation::ReasonText(const CodeMismatch& why) {
  using Kind = CodeMismatch::Kind;
  switch (why.kind) {
    case Kind::kNone:
      return {};
    case Kind::kFormat:
      return QStringLiteral("格式不符");
    case Kind::kFullCode:
      return QStringLiteral("码值不符");
    case Kind::kCarrierNotMeasured:
      return QStringLiteral("载波未测到");
    case Kind::kCarrierBelow:
      return QStringLiteral("载波 %1 kHz 低于 %2 kHz").arg(Number2(why.actual), Number2(why.bound));
    case Kind::kCarrierAbove:
      return QStringLiteral("载波 %1 kHz 高于 %2 kHz").arg(Number2(why.actual), Number2(why.bound));
    case Kind::kAmplitudeBelow:
      return QStringLiteral("幅度 %1 V 低于 %2 V").arg(Number2(why.actual), Number2(why.bound));
  }
  return {};
}

QString TfmStation::StateCaption(State state) {
  switch (state) {
    case State::kNoList:
      return QStringLiteral("无列表");
    case State::kWaitingSerial:
      return QStringLiteral("扫描序列号");
    case State::kRunning:
      return QStringLiteral("进行中");
    case State::kPassed:
      return QStringLiteral("通过");
    case State::kFailed:
      return QStringLiteral("失败");
  }
  return {};
}

// Four fixed columns, then a result/captured pair for each expected code. For example, count 2
// gives "time,serial,verdict,list,result_1,captured_1,result_2,captured_2". The header changes
// with the list's length, and CsvLog then writes the new one before the next row.
QByteArray TfmStation::ResultsHeader(size_t count) {
  QByteArray header = "time,serial,verdict,list";
  for (size_t i = 1; i <= count; ++i)
    header +=
        ",result_" + QByteArray::number(qulonglong(i)) + ",captured_" + QByteArray::number(qulonglong(i));
  return header;
}

// Results go to "results-yyyy-MM-dd.csv" in resultsFolder unless the settings name a fixed file.
// The order of the calls matters: the controls must exist before LoadSettings fills them and
// before the Show methods read them.
TfmStation::TfmStation(QWidget* parent, QString resultsFolder)
    : QWidget(parent, Qt::Window), results_(std::move(resultsFolder), QStringLiteral("results")) {
  setObjectName(QStringLiteral("fmStation"));
  setWindowTitle(QStringLiteral("检查列表"));
  // Closing therefore only hides the window, so the loaded list and the counts are still there
  // when it is shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  CreateControls();
  LoadSettings();
  ShowState();
  ShowRows();
  ShowCounts();
}

TfmStation::~TfmStation() = default;

void TfmStation::CreateControls() {
  setFont(DesignFont(QString::fromUtf8(kSongTi), 14));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(8);

  lbList = new QLabel(this);
  lbList->setObjectName(QStringLiteral("lbList"));
  lbList->setFont(DesignFont(QString::fromUtf8(kSongTi), 16));
  root->addWidget(lbList);

  lbVerdict = new QLabel(this);
  lbVerdict->setObjectName(QStringLiteral("lbVerdict"));
  lbVerdict->setAlignment(Qt::AlignCenter);
  lbVerdict->setAutoFillBackground(true);
  QFont big = DesignFont(QString::fromUtf8(kSongTi), kVerdictPixels);
  big.setBold(true);
  lbVerdict->setFont(big);
  lbVerdict->setMinimumHeight(kVerdictPixels + 40);
  root->addWidget(lbVerdict);

  auto* serialRow = new QHBoxLayout;
  lbSerial = new QLabel(QStringLiteral("序列号(&S):"), this);
  edSerial = new QLineEdit(this);
  edSerial->setObjectName(QStringLiteral("edSerial"));
  edSerial->setFont(DesignFont(QString::fromUtf8(kSongTi), 20));
  edSerial->setPlaceholderText(QStringLiteral("扫描条码或输入后按回车"));
  {
    QPalette pal = edSerial->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));  // a hint, not a serial
    edSerial->setPalette(pal);
  }
  lbSerial->setBuddy(edSerial);
  cbSerialRequired = new QCheckBox(QStringLiteral("每个产品必须有序列号(&Q)"), this);
  cbSerialRequired->setObjectName(QStringLiteral("cbSerialRequired"));
  serialRow->addWidget(lbSerial);
  serialRow->addWidget(edSerial, 1);
  serialRow->addWidget(cbSerialRequired);
  root->addLayout(serialRow);

  lvCodes = new QTreeWidget(this);
  lvCodes->setObjectName(QStringLiteral("lvCodes"));
  lvCodes->setRootIsDecorated(false);
  lvCodes->setUniformRowHeights(true);
  lvCodes->setSelectionMode(QAbstractItemView::NoSelection);
  lvCodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvCodes->setColumnCount(kColumnCount);
  lvCodes->setFont(DesignFont(QString::fromUtf8(kSongTi), 16));
  lvCodes->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("格式"), QStringLiteral("码值"),
                            QStringLiteral("要求"), QStringLiteral("状态"), QStringLiteral("原因"),
                            QStringLiteral("捕获")});
  // Starting widths in pixels for the column order above; the last column also stretches to fill
  // the rest of the width.
  const int widths[kColumnCount] = {44, 100, 110, 190, 50, 180, 300};
  for (int c = 0; c < kColumnCount; ++c) lvCodes->setColumnWidth(c, widths[c]);
  lvCodes->header()->setStretchLastSection(true);
  root->addWidget(lvCodes, 1);

  lbExtra = new QLabel(this);
  lbExtra->setObjectName(QStringLiteral("lbExtra"));
  root->addWidget(lbExtra);

  lbCounts = new QLabel(this);
  lbCounts->setObjectName(QStringLiteral("lbCounts"));
  lbCounts->setFont(DesignFont(QString::fromUtf8(kSongTi), 18));
  root->addWidget(lbCounts);

  auto* options = new QGridLayout;
  cbAnyOrder = new QCheckBox(QStringLiteral("任意顺序(&A)"), this);
  cbAnyOrder->setObjectName(QStringLiteral("cbAnyOrder"));
  lbTimeout = new QLabel(QStringLiteral("每个代码最长等待(&T):"), this);
  seTimeout = new QDoubleSpinBox(this);
  seTimeout->setObjectName(QStringLiteral("seTimeout"));
  seTimeout->setRange(0.5, 3600);
  seTimeout->setDecimals(1);
  seTimeout->setSuffix(QStringLiteral(" 秒"));
  lbTimeout->setBuddy(seTimeout);
  cbAutoNext = new QCheckBox(QStringLiteral("判定后自动下一个(&U):"), this);
  cbAutoNext->setObjectName(QStringLiteral("cbAutoNext"));
  seAutoNext = new QDoubleSpinBox(this);
  seAutoNext->setObjectName(QStringLiteral("seAutoNext"));
  seAutoNext->setRange(0.5, 600);
  seAutoNext->setDecimals(1);
  seAutoNext->setSuffix(QStringLiteral(" 秒"));
  cbBeep = new QCheckBox(QStringLiteral("判定时提示音(&B)"), this);
  cbBeep->setObjectName(QStringLiteral("cbBeep"));
  options->addWidget(cbAnyOrder, 0, 0);
  options->addWidget(lbTimeout, 0, 1, Qt::AlignRight);
  options->addWidget(seTimeout, 0, 2);
  options->addWidget(cbBeep, 1, 0);
  options->addWidget(cbAutoNext, 1, 1, Qt::AlignRight);
  options->addWidget(seAutoNext, 1, 2);
  options->setColumnStretch(0, 1);
  root->addLayout(options);

  auto* resultsRow = new QHBoxLayout;
  lbResults = new QLabel(this);
  lbResults->setObjectName(QStringLiteral("lbResults"));
  lbResults->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbResults->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  btResultsFile = new QPushButton(QStringLiteral("结果文件(&F)..."), this);
  btResultsFile->setObjectName(QStringLiteral("btResultsFile"));
  btDailyFile = new QPushButton(QStringLiteral("按日文件(&D)"), this);
  btDailyFile->setObjectName(QStringLiteral("btDailyFile"));
  resultsRow->addWidget(lbResults, 1);
  resultsRow->addWidget(btResultsFile);
  resultsRow->addWidget(btDailyFile);
  root->addLayout(resultsRow);

  lbResultsProblem = new QLabel(this);
  lbResultsProblem->setObjectName(QStringLiteral("lbResultsProblem"));
  lbResultsProblem->setWordWrap(true);
  {
    QPalette pal = lbResultsProblem->palette();
    pal.setColor(QPalette::WindowText, kFailText);
    lbResultsProblem->setPalette(pal);
  }
  lbResultsProblem->hide();
  root->addWidget(lbResultsProblem);

  auto* buttons = new QHBoxLayout;
  btRetest = new QPushButton(QStringLiteral("重测(&R)"), this);
  btRetest->setObjectName(QStringLiteral("btRetest"));
  btNext = new QPushButton(QStringLiteral("下一个(&N)  [空格/F5]"), this);
  btNext->setObjectName(QStringLiteral("btNext"));
  btNext->setDefault(false);
  btNext->setAutoDefault(false);
  btRetest->setAutoDefault(false);
  for (QPushButton* b : {btRetest, btNext}) {
    b->setFont(DesignFont(QString::fromUtf8(kSongTi), 18));
    b->setMinimumHeight(40);
  }
  buttons->addStretch(1);
  buttons->addWidget(btRetest);
  buttons->addWidget(btNext);
  root->addLayout(buttons);

  // Both timers are single-shot. codeTimer is started again after each judged capture or timeout,
  // and autoNextTimer once per verdict.
  codeTimer = new QTimer(this);
  codeTimer->setSingleShot(true);
  autoNextTimer = new QTimer(this);
  autoNextTimer->setSingleShot(true);

  // A pedal or the operator: Space or F5 anywhere in the window (Space still types in the
  // serial field, whose Enter moves on by itself).
  for (const QKeySequence& key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Space)}) {
    auto* s = new QShortcut(key, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, &TfmStation::Next);
  }
  connect(btNext, &QPushButton::clicked, this, &TfmStation::Next);
  connect(btRetest, &QPushButton::clicked, this, &TfmStation::Retest);
  connect(edSerial, &QLineEdit::returnPressed, this, &TfmStation::SerialEntered);
  connect(codeTimer, &QTimer::timeout, this, &TfmStation::CodeTimedOut);
  connect(autoNextTimer, &QTimer::timeout, this, &TfmStation::Next);
  connect(btResultsFile, &QPushButton::clicked, this, &TfmStation::ChooseResultsFile);
  // An empty path switches the results back to the daily files.
  connect(btDailyFile, &QPushButton::clicked, this, [this] { SetResultsFile({}); });
  // The order takes effect with the next unit; the other options at once.
  connect(cbAnyOrder, &QCheckBox::toggled, this, [this] { SaveSettings(); });
  connect(cbSerialRequired, &QCheckBox::toggled, this, [this] { SaveSettings(); });
  connect(cbBeep, &QCheckBox::toggled, this, [this] { SaveSettings(); });
  connect(cbAutoNext, &QCheckBox::toggled, this, [this] { SaveSettings(); });
  connect(seAutoNext, &QDoubleSpinBox::valueChanged, this, [this] { SaveSettings(); });
  connect(seTimeout, &QDoubleSpinBox::valueChanged, this, [this] {
    SaveSettings();
    // A changed timeout applies at once to a wait in progress, counted from the moment of the
    // change.
    if (codeTimer->isActive()) codeTimer->start(int(TimeoutSeconds() * 1000));
  });

  setTabOrder(edSerial, cbSerialRequired);
  setTabOrder(cbSerialRequired, lvCodes);
  setTabOrder(lvCodes, cbAnyOrder);
  setTabOrder(cbAnyOrder, seTimeout);
  setTabOrder(seTimeout, cbBeep);
  setTabOrder(cbBeep, cbAutoNext);
  setTabOrder(cbAutoNext, seAutoNext);
  setTabOrder(seAutoNext, btResultsFile);
  setTabOrder(btResultsFile, btDailyFile);
  setTabOrder(btDailyFile, btRetest);
  setTabOrder(btRetest, btNext);
  resize(980, 680);
}

void TfmStation::LoadSettings() {
  QSettings s = UserSettings();
  s.beginGroup(QStringLiteral("Station"));
  // The signals stay blocked while the controls are filled, so no toggled or valueChanged handler
  // calls SaveSettings and writes back half-loaded values.
  const QSignalBlocker b1(cbAnyOrder), b2(cbSerialRequired), b3(cbBeep), b4(cbAutoNext), b5(seAutoNext),
      b6(seTimeout);
  cbAnyOrder->setChecked(s.value(QStringLiteral("AnyOrder"), false).toBool());
  cbSerialRequired->setChecked(s.value(QStringLiteral("SerialRequired"), false).toBool());
  cbBeep->setChecked(s.value(QStringLiteral("Beep"), true).toBool());
  cbAutoNext->setChecked(s.value(QStringLiteral("AutoNext"), false).toBool());
  seAutoNext->setValue(s.value(QStringLiteral("AutoNextSeconds"), kDefaultAutoNextSeconds).toDouble());
  seTimeout->setValue(s.value(QStringLiteral("TimeoutSeconds"), kDefaultTimeoutSeconds).toDouble());
  // A missing key gives an empty string, which selects the daily files.
  results_.SetFixedFile(s.value(QStringLiteral("ResultsFile")).toString());
}

void TfmStation::SaveSettings() const {
  QSettings s = UserSettings();
  s.beginGroup(QStringLiteral("Station"));
  s.setValue(QStringLiteral("AnyOrder"), cbAnyOrder->isChecked());
  s.setValue(QStringLiteral("SerialRequired"), cbSerialRequired->isChecked());
  s.setValue(QStringLiteral("Beep"), cbBeep->isChecked());
  s.setValue(QStringLiteral("AutoNext"), cbAutoNext->isChecked());
  s.setValue(QStringLiteral("AutoNextSeconds"), seAutoNext->value());
  s.setValue(QStringLiteral("TimeoutSeconds"), seTimeout->value());
  s.setValue(QStringLiteral("ResultsFile"), results_.FixedFile());
}

void TfmStation::SetTimeoutSeconds(double seconds) { seTimeout->setValue(seconds); }
double TfmStation::TimeoutSeconds() const { return seTimeout->value(); }

bool TfmStation::LoadList(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read ") + QDir::toNativeSeparators(path);
    return false;
  }
  const QByteArray bytes = file.readAll();
  std::string why;
  auto list = ParseExpectedCodes(std::string_view(bytes.constData(), size_t(bytes.size())), why);
  if (!list) {
    error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + QString::fromStdString(why);
    return false;
  }
  // The list is named after the file without its last extension; for example, "tv.remote.csv"
  // becomes "tv.remote".
  StartList(std::move(*list), QFileInfo(path).completeBaseName());
  return true;
}

void TfmStation::StartList(std::vector<ExpectedCode> list, const QString& name) {
  list_ = std::move(list);
  listName_ = name;
  // A new list starts the counts and the pass rate from zero.
  passed_ = failed_ = 0;
  lbList->setText(QStringLiteral("列表: %1  (%2 个代码)").arg(name).arg(list_.size()));
  // The header must be set before the file check and the first WriteResult, because it depends on
  // the new list's size.
  results_.SetHeader(ResultsHeader(list_.size()));
  CheckResultsFile();
  BeginUnit({});
  ShowCounts();
}

void TfmStation::BeginUnit(const QString& serial) {
  codeTimer->stop();
  autoNextTimer->stop();
  // No verdict is counted for the new unit yet, so a Retest before its verdict changes no count.
  counted_.reset();
  notTested_.clear();
  anythingJudged_ = false;
  lbExtra->clear();
  serial_ = serial;
  edSerial->setText(serial);
  if (list_.empty()) {
    check_.reset();
    state_ = State::kNoList;
  } else {
    check_.emplace(list_, cbAnyOrder->isChecked());
    if (cbSerialRequired->isChecked() && serial_.isEmpty()) {
      state_ = State::kWaitingSerial;
      edSerial->setFocus();
    } else {
      state_ = State::kRunning;
      // The timeout is given in seconds, so 30 s becomes 30000 ms. The first code's wait starts
      // when the unit begins.
      codeTimer->start(int(TimeoutSeconds() * 1000));
    }
  }
  ShowState();
  ShowRows();
}

void TfmStation::SerialEntered() {
  const QString text = edSerial->text().trimmed();
  // A blank or whitespace-only entry changes nothing.
  if (text.isEmpty()) return;
  if (state_ == State::kPassed || state_ == State::kFailed) {
    BeginUnit(text);  // the scan of the next unit's label moves on by itself
  } else if (state_ == State::kWaitingSerial) {
    BeginUnit(text);
  } else {
    serial_ = text;  // the label of the unit under test, scanned after its first press
  }
  lvCodes->setFocus();  // Space moves on again
}

void TfmStation::Captured(const CodeRecord& record) {
  // Captures are dropped while the window waits for a serial, after a verdict, or without a list.
  if (state_ != State::kRunning || !check_) return;
  const std::string time = Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
  const CodeCheck::Judgement j = check_->Captured(record, time);
  // An extra code is shown but neither judged nor restarts the wait.
  if (j.outcome == CodeCheck::Outcome::kExtra) {
    lbExtra->setText(QStringLiteral("额外的代码 (不影响判定): ") + CapturedText(record));
    return;
  }
  // An ignored capture also leaves the timer running, so the current wait is not extended.
  if (j.outcome == CodeCheck::Outcome::kIgnored) return;
  anythingJudged_ = true;
  // The wait for the next code starts again with each judged capture.
  codeTimer->start(int(TimeoutSeconds() * 1000));
  ShowRows();
  if (check_->Done()) Finish();
}

void TfmStation::CodeTimedOut() {
  if (state_ != State::kRunning || !check_) return;
  // Fails whatever CodeCheck was waiting for. The restart below then gives the following code a
  // full wait of its own.
  check_->TimedOut();
  anythingJudged_ = true;
  ShowRows();
  if (check_->Done()) {
    Finish();
  } else {
    codeTimer->start(int(TimeoutSeconds() * 1000));
  }
}

void TfmStation::Finish() {
  codeTimer->stop();
  state_ = check_->AllPassed() ? State::kPassed : State::kFailed;
  (state_ == State::kPassed ? passed_ : failed_) += 1;
  // counted_ remembers which counter was raised, so Retest can take back exactly that one.
  counted_ = state_;
  WriteResult();
  ShowState();
  ShowRows();
  ShowCounts();
  if (cbBeep->isChecked()) QApplication::beep();
  // Next runs by itself after the chosen delay unless the operator acts first; BeginUnit stops the
  // timer.
  if (cbAutoNext->isChecked()) autoNextTimer->start(int(seAutoNext->value() * 1000));
  emit UnitEnded(state_);
}

void TfmStation::Next() {
  // Only a unit in which something was judged gets a verdict and a results row. An untouched unit
  // is simply started again.
  if (state_ == State::kRunning && check_ && anythingJudged_) {
    // The operator moves on before the end: what was not tested fails as such.
    while (!check_->Done())
      for (const size_t i : check_->TimedOut()) notTested_.insert(i);
    // Every remaining code is timed out in turn until the check is done. The indices go into
    // notTested_, so the row and the file say "not tested" rather than that nothing arrived.
    Finish();
  }
  if (state_ == State::kNoList) return;
  // After the verdict the next unit begins with an empty serial.
  BeginUnit({});
}

void TfmStation::Retest() {
  if (state_ == State::kNoList) return;
  // Takes back this unit's verdict from the counts if it has one. For example, passed_ 5 and
  // failed_ 1 with the failed unit retested give failed_ 0, and the test runs again under the same
  // serial.
  if (counted_) (*counted_ == State::kPassed ? passed_ : failed_) -= 1;
  BeginUnit(serial_);
  ShowCounts();
}

void TfmStation::WriteResult() {
  const QDateTime now = Now();
  auto field = [](const QString& s) { return QByteArray::fromStdString(CsvField(s.toStdString())); };
  QByteArray row = field(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) + ',' + field(serial_) + ',' +
                   (state_ == State::kPassed ? "PASS" : "FAIL") + ',' + field(listName_);
  const auto& rows = check_->Rows();
  const QString nothing = QStringLiteral("nothing within %1 s").arg(Number2(TimeoutSeconds()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    QString result;
    // Precedence of the result: pass first, then "not tested" from Next, then nothing captured
    // within the timeout, then the mismatch's own text.
    if (r.passed && *r.passed) {
      result = QStringLiteral("PASS");
    } else if (notTested_.count(i)) {
      result = QStringLiteral("FAIL: not tested");
    } else if (!r.captured) {
      result = QStringLiteral("FAIL: ") + nothing;
    } else {
      result = QStringLiteral("FAIL: ") + QString::fromStdString(MismatchText(r.why));
    }
    // A code that was never captured leaves its captured column empty.
    row += ',' + field(result) + ',' + field(r.captured ? CapturedText(*r.captured) : QString());
  }
  QString error;
  // A successful write clears an earlier problem. A failed one shows it in the red label, while
  // the counts already include the verdict.
  if (results_.Append(row, now.date(), error)) {
    resultsProblem_.clear();
  } else {
    resultsProblem_ = QStringLiteral("结果未能保存! ") + error;
  }
  ShowCounts();
}

void TfmStation::CheckResultsFile() {
  QString error;
  // The file check is done before any unit is judged, so a read-only or unreachable file is
  // reported at once.
  resultsProblem_ =
      results_.CanWrite(Now().date(), error) ? QString() : QStringLiteral("无法写入结果文件! ") + error;
  ShowCounts();
}

void TfmStation::SetResultsFile(const QString& path) {
  results_.SetFixedFile(path);
  SaveSettings();
  CheckResultsFile();
}

// Today's date is used, so after midnight the label names the new day's file.
QString TfmStation::ResultsPath() const { return results_.PathFor(Now().date()); }

void TfmStation::ChooseResultsFile() {
  FileDialogSettings dialog;
  dialog.filter = QStringLiteral("CSV(*.csv)|*.csv|All Files(*.*)|*.*");
  dialog.defaultExt = QStringLiteral("csv");
  dialog.title = QStringLiteral("结果文件");
  const QString path = Dialogs::SaveFile(this, dialog);
  // An empty result is ignored here, since an empty path would switch back to the daily files.
  if (!path.isEmpty()) SetResultsFile(path);
}

void TfmStation::ShowState() {
  QColor face = kRunningFace;
  if (state_ == State::kPassed) face = kPassFace;
  if (state_ == State::kFailed) face = kFailFace;
  QPalette pal = lbVerdict->palette();
  pal.setColor(QPalette::Window, face);
  pal.setColor(QPalette::WindowText, Qt::white);
  lbVerdict->setPalette(pal);
  lbVerdict->setText(StateCaption(state_));
  btNext->setEnabled(state_ != State::kNoList);
  btRetest->setEnabled(state_ != State::kNoList);
}

void TfmStation::ShowRows() {
  // The rows are rebuilt from scratch on every call. rows is read at the same index as list_,
  // because check_ was built from list_.
  lvCodes->clear();
  if (!check_) return;
  std::optional<size_t> awaited;
  // The awaited row is highlighted only while a unit is running.
  if (state_ == State::kRunning) awaited = check_->Awaited();
  const auto& rows = check_->Rows();
  for (size_t i = 0; i < list_.size(); ++i) {
    const ExpectedCode& e = list_[i];
    const auto& r = rows[i];
    auto* item = new QTreeWidgetItem(lvCodes);
    item->setSizeHint(kColIndex, QSize(0, kRowHeight));  // room to read it at arm's length
    item->setText(kColIndex, QString::number(i + 1));
    item->setText(kColFormat, QString::fromStdString(e.format));
    item->setText(kColCode, QString::fromStdString(e.fullCode));
    item->setText(kColLimits, LimitsText(e));
    QString stateText = QStringLiteral("等待");
    QString reason;
    QColor colour;
    // r.passed unset means waiting, true means pass and false means fail. Only a failure gets a
    // reason.
    if (r.passed && *r.passed) {
      stateText = QStringLiteral("通过");
      colour = kPassText;
    } else if (r.passed) {
      stateText = QStringLiteral("失败");
      colour = kFailText;
      if (notTested_.count(i))
        reason = QStringLiteral("未测");
      else if (!r.captured)
        reason = QStringLiteral("%1 秒内未收到").arg(QLocale().toString(TimeoutSeconds(), 'g', 6));
      else
        reason = ReasonText(r.why);
    }
    item->setText(kColState, stateText);
    item->setText(kColReason, reason);
    if (r.captured) item->setText(kColCaptured, CapturedText(*r.captured));
    if (colour.isValid()) {
      for (int c : {kColState, kColReason}) item->setForeground(c, colour);
    }
    if (awaited && *awaited == i) {
      QFont bold = item->font(kColState);
      bold.setBold(true);
      for (int c = 0; c < kColumnCount; ++c) {
        item->setBackground(c, kAwaitedRow);
        item->setFont(c, bold);
      }
    }
  }
  // Keeps the awaited code visible in a long list.
  if (awaited) lvCodes->scrollToItem(lvCodes->topLevelItem(int(*awaited)));
}

void TfmStation::ShowCounts() {
  const int tested = UnitsTested();
  const QString rate =
      tested == 0 ? QStringLiteral("—")
                  : QLocale(QLocale::C).toString(100.0 * passed_ / tested, 'f', 1) + QLatin1Char('%');
  lbCounts->setText(QStringLiteral("已测 %1    通过 %2    失败 %3    合格率 %4")
                        .arg(tested)
                        .arg(passed_)
                        .arg(failed_)
                        .arg(rate));
  lbResults->setText(QStringLiteral("结果文件: ") + QDir::toNativeSeparators(ResultsPath()));
  lbResultsProblem->setText(resultsProblem_);
  lbResultsProblem->setVisible(!resultsProblem_.isEmpty());
}

void TfmStation::closeEvent(QCloseEvent* event) {
  // Stops both timers so a hidden window does not time out codes or move on to the next unit.
  codeTimer->stop();
  autoNextTimer->stop();
  QWidget::closeEvent(event);
}

// Puts `window` to the right of `main`, or else to its left, or else against the screen's right
// edge. When neither side has room but both fit side by side, `main` is first moved so the pair is
// centred. A fallback area of 1920×1080 is used when `main` has no screen.
void PlaceBeside(QWidget* window, QWidget* main) {
  const QScreen* screen = main->screen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  QRect anchor = main->frameGeometry();
  const QSize size = window->frameGeometry().size().boundedTo(avail.size());
  const bool roomRight = anchor.right() + size.width() <= avail.right();
  const bool roomLeft = anchor.left() - size.width() >= avail.left();
  if (!roomRight && !roomLeft && anchor.width() + size.width() <= avail.width()) {
    // Neither side has room, but the screen holds both: the pair goes to the middle.
    const int left = avail.left() + (avail.width() - anchor.width() - size.width()) / 2;
    // pos() is shifted by the same distance as the frame, which keeps the offset between them.
    main->move(left + (main->pos().x() - anchor.left()), main->pos().y());
    anchor.moveLeft(left);
  }
  // Example: area 0..1919, main frame 100..1099 and window width 800 give x = 1100. Since 1100 +
  // 800 ≤ 1920, the window stays on the right.
  int x = anchor.right() + 1;
  if (x + size.width() > avail.right() + 1) x = anchor.left() - size.width();
  if (x < avail.left()) x = avail.right() + 1 - size.width();
  // y follows main's top, moved up just enough to fit. The std::max keeps the upper bound at or
  // above avail.top(), as std::clamp requires.
  const int y =
      std::clamp(anchor.top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height()));
  window->move(x, y);
}

}  // namespace zi516
