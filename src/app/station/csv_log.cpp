/*
 * Appends single CSV rows and flushes each one through the system cache before returning. PathFor
 * picks the file: the fixed one when set, otherwise "<prefix>-yyyy-MM-dd.csv" in the folder.
 * Append writes the header only when the file is empty or its last header row differs from the
 * current one. The file's contents are scanned only when the path or header has changed since the
 * last successful append; headedPath_ and headedWith_ hold the cache that makes this possible.
 */
#include "app/station/csv_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zi516 {
namespace {

// Past the system's cache too: the row must survive a power cut, not just the program.
bool SyncToDisk(QFile& file) {
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  // _commit is the Windows CRT counterpart of fsync. Both take the descriptor behind the QFile
  // after flush has moved Qt's buffer into it.
  return _commit(file.handle()) == 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

// The last header row in the file: the last line that starts with the header's first column.
QByteArray LastHeader(const QString& path, const QByteArray& header) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // The prefix is the first column with its comma, e.g. "time," for "time,serial,verdict,list".
  // The comma keeps a data row whose first field merely begins with that word from matching.
  const QByteArray first = header.left(header.indexOf(',') + 1);
  QByteArray found;
  while (!f.atEnd()) {
    QByteArray line = f.readLine();
    // A UTF-8 byte order mark is removed so that a header on the file's first line still matches
    // the prefix.
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    if (!line.startsWith(first)) continue;
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    found = line;
  }
  return found;
}

bool MakeFolderFor(const QString& path, QString& error) {
  const QString dir = QFileInfo(path).absolutePath();
  if (QDir().mkpath(dir)) return true;
  error = QDir::toNativeSeparators(dir) + QStringLiteral(": 无法创建文件夹");
  return false;
}

}  // namespace

QString UserDataFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("ZI-516"));
}

QString CsvLog::PathFor(const QDate& day) const {
  if (!fixed_.isEmpty()) return fixed_;
  return QDir(folder_).filePath(prefix_ + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral(".csv"));
}

bool CsvLog::CanWrite(const QDate& day, QString& error) const {
  const QString path = PathFor(day);
  if (!MakeFolderFor(path, error)) return false;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
    error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString();
    return false;
  }
  return true;
}

bool CsvLog::Append(const QByteArray& row, const QDate& day, QString& error) {
  const QString path = PathFor(day);
  if (!MakeFolderFor(path, error)) return false;
  // The file is read once for its header, not at every row.
  bool needHeader = false;
  // Checked only when the file differs from the last one written, the header has changed, or the
  // file is empty. A second row to the same day's file with the same header skips the scan.
  if (!header_.isEmpty() && (path != headedPath_ || header_ != headedWith_ || QFileInfo(path).size() == 0)) {
    // An empty or missing file always gets the header. Otherwise the header is written only if the
    // last header already in the file is different, for example after a list with a different
    // number of codes.
    needHeader = QFileInfo(path).size() == 0 || LastHeader(path, header_) != header_;
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
    error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString();
    return false;
  }
  QByteArray text;
  if (needHeader) text += header_ + '\n';
  text += row + '\n';
  if (f.write(text) != text.size() || !SyncToDisk(f)) {
    error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString();
    return false;
  }
  // These are updated only after the row is on the disk, so a failed write makes the next append
  // check the file again.
  headedPath_ = path;
  headedWith_ = header_;
  return true;
}

}  // namespace zi516
