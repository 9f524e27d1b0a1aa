// The main window's list of recent test files and its submenu.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/shell/mother.h"
#include "app/shell/single_instance.h"
#include "app/shell/core_path.h"

namespace zi516 {

namespace {

// Entries hold paths as the 8-bit bytes of "Reopen.txt": the system's code page on
// Windows, the locale's encoding of file names elsewhere.
QString EntryPath(const std::string& entry) { return QFile::decodeName(QByteArray::fromStdString(entry)); }

bool SamePath(const std::string& a, const std::string& b) {
  return QString::compare(EntryPath(a), EntryPath(b), Qt::CaseInsensitive) == 0;
}

bool IsFile(const std::string& entry) { return QFileInfo(EntryPath(entry)).isFile(); }

// Whether the program may write into `dir`. Asking the file system is the only sure way:
// an installed program's folder (under /usr, or Program Files) often looks writable.
bool CanWriteInto(const QString& dir) {
  QTemporaryFile probe(dir + QStringLiteral("Reopen.XXXXXX"));
  return probe.open();
}

}  // namespace

QString TfmMother::RecentFilesPath() {
  const QString installDir = PathFromCore(InstallDir);
  const QString name = QString::fromLatin1(kRecentFilesFileName);
  const bool buildTree = QFileInfo(installDir + QString::fromLatin1(kBuildTreeMarker)).isFile();
  if (buildTree && CanWriteInto(installDir)) return installDir + name;
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + name;
}

void TfmMother::LoadRecentFiles() {
  RecentFiles = zi516::RecentFiles(&SamePath);
  RecentFiles.Load(CorePath(RecentFilesPath()), &IsFile);
}

void TfmMother::SaveRecentFiles() {
  // Merged with what other running programs saved meanwhile, so that neither loses the
  // other's downloads. A list that cannot be saved keeps this run's changes for the next
  // try, without a word.
  const QString path = RecentFilesPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  RecentFiles.SaveMerged(CorePath(path), &IsFile);
}

void TfmMother::AddRecentFile(const QString& path) {
  const QString native = QDir::toNativeSeparators(path);
  const QByteArray entry = QFile::encodeName(native);
  if (QFile::decodeName(entry) != native) return;
  RecentFiles.AddRecentFile(entry.toStdString());
  // Saved at once: a program that is killed, or ends before another that shares the
  // list, loses nothing.
  SaveRecentFiles();
}

QStringList TfmMother::RecentFilePaths() const {
  QStringList paths;
  for (const std::string& entry : RecentFiles.Entries()) paths << EntryPath(entry);
  return paths;
}

void TfmMother::menuFileClick() { RebuildReopenMenu(menuReopen); }

void TfmMother::RebuildReopenMenu(QMenu* menu) {
  menu->clear();  // deletes the items it owns
  const QStringList paths = RecentFilePaths();
  menu->menuAction()->setEnabled(!paths.isEmpty());
  for (qsizetype i = 0; i < paths.size(); ++i) {
    // The caption is the path itself: an "&" in it is no accelerator.
    auto* item = new QAction(QString(paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), menu);
    item->setData(int(i));
    connect(item, &QAction::triggered, this, [this, item] { ReopenFileClick(item); });
    menu->addAction(item);
  }
}

void TfmMother::ReopenFileClick(const QAction* item) {
  const QStringList paths = RecentFilePaths();
  const int tag = item->data().toInt();
  if (tag >= 0 && tag < paths.size()) LoadAndDownloadTestFile(paths[tag]);
}

}  // namespace zi516
