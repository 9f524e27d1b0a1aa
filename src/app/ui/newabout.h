#pragma once
// The about window: the splash screen at start-up, afterwards the modal about box.
#include <QDialog>
#include <cstdint>

namespace zi516 {

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  // Client area and the 1-pixel frame around it.
  static constexpr int kClientWidth = 489;
  static constexpr int kClientHeight = 472;
  static constexpr int kBorderWidth = 1;
  static constexpr int kOuterWidth = kClientWidth + 2 * kBorderWidth;
  static constexpr int kOuterHeight = kClientHeight + 2 * kBorderWidth;

  explicit TfmAbout(QWidget* owner = nullptr);

  // Tick at which the splash became visible; start-up writes it, the main window reads it.
  uint32_t SplashShownTick = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// The single about window, created at start-up; null until then.
extern TfmAbout* fmAbout;

}  // namespace zi516
