#pragma once
// A program test's own scratch folder. The runtime folder (device lock, instance socket),
// the program's folder ("Reopen.txt") and the simulated instrument's memory all live in
// it, so tests neither meet each other under ctest -j2 nor touch the user's files. The
// folder is marked as a build tree's, so the program keeps "Reopen.txt" there.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/shell/core_path.h"
#include "app/shell/mother.h"
#include "app/shell/single_instance.h"

namespace zi516::testing_support {

class ProgramScratch {
 public:
  // A fresh folder with everything pointed at it; `device` (ZI516_DEVICE) is left as it
  // is when null. False when the folder cannot be made.
  bool Enter(const char* device = "sim") {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) return false;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
#ifdef _WIN32
    qputenv("LOCALAPPDATA", QFile::encodeName(QDir::toNativeSeparators(dir_->path())));  // the runtime folder's base
#endif
    InstallDir = CorePath(dir_->path() + QLatin1Char('/'));
    MarkAsBuildTree(dir_->path());
    qputenv("ZI516_SIM_STATE", QFile::encodeName(FilePath("sim.state")));
    if (device != nullptr) qputenv("ZI516_DEVICE", device);
    return true;
  }
  void Leave() { dir_.reset(); }

  // Makes `dir` look like the program's folder in its build tree, which keeps
  // "Reopen.txt" (as the build marks it).
  static bool MarkAsBuildTree(const QString& dir) {
    QFile marker(dir + QLatin1Char('/') + QString::fromLatin1(TfmMother::kBuildTreeMarker));
    return marker.open(QIODevice::WriteOnly);
  }

  QString Path() const { return dir_->path(); }
  QString FilePath(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace zi516::testing_support
