#pragma once
// The test station: remote after remote checked against an expected list at a bench or on
// a production line. Rows of the list with their state, a verdict readable from afar, the
// unit's serial from a barcode scanner, counts, and a results file with one row per unit,
// on the disk as soon as the unit ends. Everything works from the keyboard (a foot pedal
// sends Space or F5 for the next unit).
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/station/csv_log.h"
#include "core/device/code_check.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace zi516 {

class TfmStation : public QWidget {
  Q_OBJECT
 public:
  enum class State { kNoList, kWaitingSerial, kRunning, kPassed, kFailed };
  using Clock = std::function<QDateTime()>;

  // `resultsFolder`: where the daily results files go.
  explicit TfmStation(QWidget* parent = nullptr, QString resultsFolder = UserDataFolder());
  ~TfmStation() override;

  // Reads an expected list (UTF-8 CSV, as zi516-cli monitor --expect takes it); false with
  // the reason in `error`, the station unchanged.
  bool LoadList(const QString& path, QString& error);
  // Starts over with `list` named `name`: counts back to zero, the first unit begins.
  void StartList(std::vector<ExpectedCode> list, const QString& name);

  // A code the instrument captured. Judged only while a unit runs.
  void Captured(const CodeRecord& record);
  // Ends the unit in progress (codes not yet judged fail as not tested, once anything was
  // captured for it) and begins the next one.
  void Next();
  // Tests the current unit again (same serial); a verdict it had no longer counts.
  void Retest();

  // The results file: daily in the results folder (empty) or the given file.
  void SetResultsFile(const QString& path);
  QString ResultsPath() const;
  // Why the results file cannot be written, as the window says it; empty when it can.
  QString ResultsProblem() const { return resultsProblem_; }

  State CurrentState() const { return state_; }
  QString Serial() const { return serial_; }
  QString ListName() const { return listName_; }
  const CodeCheck* Check() const { return check_ ? &*check_ : nullptr; }
  int UnitsTested() const { return passed_ + failed_; }
  int UnitsPassed() const { return passed_; }
  int UnitsFailed() const { return failed_; }

  // The window's words for a result. "载波 36.20 kHz 低于 37.00 kHz" and so on.
  static QString ReasonText(const CodeMismatch& why);
  // The verdict's caption for a state: "进行中", "通过", "失败", …
  static QString StateCaption(State state);
  // The results row's header for a list of `count` codes, and the columns of one unit.
  static QByteArray ResultsHeader(size_t count);

  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // The per-code time-out in seconds (also the setting).
  void SetTimeoutSeconds(double seconds);
  double TimeoutSeconds() const;

  // Controls, for the keyboard and the tests.
  QLabel* lbList = nullptr;
  QLabel* lbVerdict = nullptr;
  QLabel* lbSerial = nullptr;
  QLineEdit* edSerial = nullptr;
  QCheckBox* cbSerialRequired = nullptr;
  QCheckBox* cbAnyOrder = nullptr;
  QLabel* lbTimeout = nullptr;
  QDoubleSpinBox* seTimeout = nullptr;
  QCheckBox* cbAutoNext = nullptr;
  QDoubleSpinBox* seAutoNext = nullptr;
  QCheckBox* cbBeep = nullptr;
  QTreeWidget* lvCodes = nullptr;
  QLabel* lbExtra = nullptr;
  QLabel* lbCounts = nullptr;
  QLabel* lbResults = nullptr;
  QLabel* lbResultsProblem = nullptr;
  QPushButton* btNext = nullptr;
  QPushButton* btRetest = nullptr;
  QPushButton* btResultsFile = nullptr;
  QPushButton* btDailyFile = nullptr;
  QTimer* codeTimer = nullptr;      // the wait for the next code
  QTimer* autoNextTimer = nullptr;  // the next unit a set time after a verdict

 signals:
  // A unit ended with `state` (kPassed or kFailed).
  void UnitEnded(zi516::TfmStation::State state);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void LoadSettings();
  void SaveSettings() const;
  void BeginUnit(const QString& serial);
  void SerialEntered();
  void CodeTimedOut();
  void Finish();
  void WriteResult();
  void CheckResultsFile();
  void ChooseResultsFile();
  void ShowState();
  void ShowRows();
  void ShowCounts();
  QDateTime Now() const { return clock_(); }

  std::vector<ExpectedCode> list_;
  QString listName_;
  std::optional<CodeCheck> check_;
  std::set<size_t> notTested_;  // codes failed because the unit was ended early
  State state_ = State::kNoList;
  QString serial_;
  bool anythingJudged_ = false;
  int passed_ = 0;
  int failed_ = 0;
  std::optional<State> counted_;  // the current unit's verdict as it is counted
  CsvLog results_;
  QString resultsProblem_;
  Clock clock_ = &QDateTime::currentDateTime;
};

// Puts `window` beside `main`: right of it, else left of it; when neither side has room
// but the screen holds both, the two side by side in the middle of the screen.
void PlaceBeside(QWidget* window, QWidget* main);

}  // namespace zi516
