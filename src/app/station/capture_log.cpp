/*
 * Sends each captured code to a daily CSV log with the "captures" prefix and the code list's CSV
 * header. Each row is stamped by the injected clock. The Enabled flag lives only in memory, and
 * per-user QSettings under the application title keep it between runs.
 */
#include "app/station/capture_log.h"

#include <QSettings>

#include "app/shell/application.h"

namespace zi516 {
namespace {

constexpr char kSaveAllKey[] = "Captures/SaveAll";

QSettings UserSettings() {
  return QSettings(QSettings::UserScope, QString::fromLatin1(kApplicationTitle),
                   QString::fromLatin1(kApplicationTitle));
}

}  // namespace

CaptureLog::CaptureLog(QString folder, Clock clock)
    : log_(std::move(folder), QStringLiteral("captures")), clock_(std::move(clock)) {
  log_.SetHeader(QByteArray::fromStdString(CodeCsvHeader()));
}

bool CaptureLog::Record(const CodeRecord& record, QString& error) {
  if (!enabled_) return true;
  const QDateTime now = clock_();
  const std::string time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
  // The clock's own date picks the day's file, so a row written near midnight goes to the file of
  // the same date as its time stamp.
  return log_.Append(QByteArray::fromStdString(CodeCsvRow(record, time)), now.date(), error);
}

bool CaptureLog::SavedEnabled() {
  return UserSettings().value(QString::fromLatin1(kSaveAllKey), false).toBool();
}

void CaptureLog::SaveEnabled(bool on) { UserSettings().setValue(QString::fromLatin1(kSaveAllKey), on); }

}  // namespace zi516
