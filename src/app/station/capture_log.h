#pragma once
// Every captured code kept: the code list holds only the last 500, so a day's captures
// also go, one row each as they arrive, to a daily CSV file in the user's data folder
// ("captures-YYYY-MM-DD.csv", the columns of `zi516-cli monitor --format csv`).
#include <QDateTime>
#include <QString>
#include <functional>

#include "app/station/csv_log.h"
#include "core/device/code_record.h"

namespace zi516 {

class CaptureLog {
 public:
  using Clock = std::function<QDateTime()>;
  explicit CaptureLog(QString folder, Clock clock = &QDateTime::currentDateTime);

  // Whether captures are kept (the user's setting, off at first).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // Appends `record` with the clock's time; false with `error` when the file cannot be
  // written. Does nothing (true) while disabled.
  bool Record(const CodeRecord& record, QString& error);
  QString Folder() const { return log_.Folder(); }
  QString PathFor(const QDate& day) const { return log_.PathFor(day); }

  // The setting that remembers Enabled between runs.
  static bool SavedEnabled();
  static void SaveEnabled(bool on);

 private:
  CsvLog log_;
  Clock clock_;
  bool enabled_ = false;
};

}  // namespace zi516
