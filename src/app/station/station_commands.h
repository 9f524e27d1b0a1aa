#pragma once
// The main window's commands of the test station and the capture log, in its file menu:
// "检查列表..." (opens an expected list in the station window), "保存所有捕获的代码"
// (checkable, remembered) and "打开数据文件夹". Fed with every code the window lists.
#include <QObject>
#include <QPointer>

#include "app/station/capture_log.h"
#include "app/station/station.h"
#include "core/device/code_record.h"

class QAction;

namespace zi516 {

class TfmMother;

class TStationCommands : public QObject {
  Q_OBJECT
 public:
  // Adds the items to `mother`'s file menu (before its last separator) and listens to its
  // captures.
  explicit TStationCommands(TfmMother* mother, QString dataFolder = UserDataFolder());

  void menuCheckListClick();
  void menuSaveCapturesClick(bool checked);
  void menuOpenDataFolderClick();
  // One code the main window listed.
  void CodeCaptured(const CodeRecord& record);

  QAction* N11 = nullptr;  // the separator before the items
  QAction* menuCheckList = nullptr;
  QAction* menuSaveCaptures = nullptr;
  QAction* menuOpenDataFolder = nullptr;
  CaptureLog Log;
  // The station window, once opened.
  TfmStation* Station() const { return station_; }

 private:
  TfmMother* mother_;
  QString dataFolder_;
  QPointer<TfmStation> station_;
  bool logProblemShown_ = false;  // one box per run of failures, not one per code
};

}  // namespace zi516
