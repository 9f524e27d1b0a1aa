#pragma once
// A CSV file that rows are appended to one at a time, each on the disk before the append
// returns, so a crash or a power cut loses nothing already appended. Either one file per
// day ("<prefix>-YYYY-MM-DD.csv" in a folder) or one file the user chose.
#include <QByteArray>
#include <QDate>
#include <QString>

namespace zi516 {

// The user's data folder of the program (the capture log and the station's results),
// e.g. ~/.local/share/ZI-516 on Linux, %LOCALAPPDATA%\ZI-516 on Windows.
QString UserDataFolder();

class CsvLog {
 public:
  CsvLog(QString folder, QString prefix) : folder_(std::move(folder)), prefix_(std::move(prefix)) {}

  // The header row (no line end); written at the top of a new file, and again before the
  // next row when the file's last header differs (another list's columns).
  void SetHeader(const QByteArray& header) { header_ = header; }
  // A file of the user's choice instead of the daily one; empty returns to the daily files.
  void SetFixedFile(const QString& path) { fixed_ = path; }
  QString FixedFile() const { return fixed_; }
  QString Folder() const { return folder_; }

  // The file a row of `day` goes to.
  QString PathFor(const QDate& day) const;
  // Appends `row` (no line end) to the file of `day` and puts it on the disk. False with
  // `error` (the path and the system's reason) when it cannot.
  bool Append(const QByteArray& row, const QDate& day, QString& error);
  // Whether a row of `day` could be appended now (creates the folder and the file); the
  // file is left as it was otherwise.
  bool CanWrite(const QDate& day, QString& error) const;

 private:
  QString folder_;
  QString prefix_;
  QString fixed_;
  QByteArray header_;
  QString headedPath_;  // the file whose last header is known to be headedWith_
  QByteArray headedWith_;
};

}  // namespace zi516
