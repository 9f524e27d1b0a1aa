/*
 * Adds the test station's and capture log's commands to the main window's file menu and passes
 * every code the main window captures to both the log and the station window. The constructor
 * inserts a separator and three actions ahead of `mother->N3`, loads the log's saved on/off
 * setting into the checkable item and connects the window's `CodeCaptured` signal. The station
 * window is created the first time a list is chosen, and a `QPointer` holds it so it reads null
 * once the window is deleted.
 */
#include "app/station/station_commands.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QUrl>

#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/station/station.h"

namespace zi516 {

TStationCommands::TStationCommands(TfmMother* mother, QString dataFolder)
    : QObject(mother), Log(dataFolder), mother_(mother), dataFolder_(std::move(dataFolder)) {
  setObjectName(QStringLiteral("StationCommands"));
  QMenu* file = mother->menuFile;
  // Each item is inserted before the same `N3`, so items keep their call order: the separator,
  // then "检查列表...", and so on, with `N3` last.
  auto item = [&](const char* name, const QString& caption) {
    auto* a = new QAction(caption, mother);
    a->setObjectName(QString::fromLatin1(name));
    file->insertAction(mother->N3, a);
    return a;
  };
  N11 = new QAction(mother);
  N11->setObjectName(QStringLiteral("N11"));
  N11->setSeparator(true);
  file->insertAction(mother->N3, N11);
  menuCheckList = item("menuCheckList", QStringLiteral("检查列表..."));
  menuSaveCaptures = item("menuSaveCaptures", QStringLiteral("保存所有捕获的代码"));
  menuSaveCaptures->setCheckable(true);
  menuSaveCaptures->setProperty("helpContext", 2);  // the menu look's check glyph
  menuOpenDataFolder = item("menuOpenDataFolder", QStringLiteral("打开数据文件夹"));

  // The log's state comes from the saved setting first, and the check mark copies it, so the menu
  // matches the log.
  Log.SetEnabled(CaptureLog::SavedEnabled());
  menuSaveCaptures->setChecked(Log.Enabled());

  connect(menuCheckList, &QAction::triggered, this, &TStationCommands::menuCheckListClick);
  connect(menuSaveCaptures, &QAction::triggered, this, &TStationCommands::menuSaveCapturesClick);
  connect(menuOpenDataFolder, &QAction::triggered, this, &TStationCommands::menuOpenDataFolderClick);
  connect(mother, &TfmMother::CodeCaptured, this, &TStationCommands::CodeCaptured);
}

void TStationCommands::menuCheckListClick() {
  FileDialogSettings dialog;
  dialog.filter = QStringLiteral("CSV(*.csv)|*.csv|All Files(*.*)|*.*");
  dialog.title = QStringLiteral("检查列表");
  const QString path = Dialogs::OpenFile(mother_, dialog);
  if (path.isEmpty()) return;
  // Made once and reused by later loads; a failed load leaves a never-shown window hidden.
  if (!station_) station_ = new TfmStation(mother_, dataFolder_);
  QString error;
  if (!station_->LoadList(path, error)) {
    Dialogs::Message(mother_, error, QStringLiteral("检查列表"), MessageButtons::Ok, MessageIcon::Error);
    return;
  }
  // Placed only when it becomes visible, so a window the user has moved stays where it is on later
  // loads.
  if (!station_->isVisible()) {
    station_->show();
    PlaceBeside(station_, mother_);
  }
  station_->raise();
  station_->activateWindow();
}

void TStationCommands::menuSaveCapturesClick(bool checked) {
  Log.SetEnabled(checked);
  CaptureLog::SaveEnabled(checked);
  // Clearing the flag lets the first failure after a toggle show its box again.
  logProblemShown_ = false;
}

void TStationCommands::menuOpenDataFolderClick() {
  QDir().mkpath(dataFolder_);
  QDesktopServices::openUrl(QUrl::fromLocalFile(dataFolder_));
}

void TStationCommands::CodeCaptured(const CodeRecord& record) {
  QString error;
  // A success clears the flag, so a run of failures shows one box and a later run shows another.
  if (Log.Record(record, error)) {
    logProblemShown_ = false;
  } else if (!logProblemShown_) {
    logProblemShown_ = true;
    Dialogs::Message(mother_, QStringLiteral("无法保存捕获的代码: ") + error,
                     QStringLiteral("保存所有捕获的代码"), MessageButtons::Ok, MessageIcon::Warning);
  }
  // The station gets the code whether or not the log could save it.
  if (station_ && station_->isVisible()) station_->Captured(record);
}

}  // namespace zi516
