#pragma once
// The progress window of the firmware update: a fixed dialog-bordered window with one
// gauge, created by the update for each transfer, above the main window, and destroyed
// afterwards.
#include <QWidget>

class QProgressBar;

namespace zi516 {

class TfmProgress : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 408;
  static constexpr int kClientHeight = 57;

  // A window of its own, owned by `owner` so that the window manager keeps it above the
  // owner (a click on the main window must not hide the transfer behind it); centred on
  // the screen; not yet shown.
  explicit TfmProgress(QWidget* owner);

  // The gauge: a horizontal bar at 16, 16, size 377 × 25, blue.
  QProgressBar* CGauge1 = nullptr;

 protected:
  // The transfer cannot be cancelled halfway: the window closes when the update ends.
  void closeEvent(QCloseEvent* event) override;
};

// The progress window while an update runs; null otherwise.
extern TfmProgress* fmProgress;

}  // namespace zi516
