/*
 * Builds the firmware update's progress window: a titled dialog of fixed client size holding one
 * blue gauge, centred on the primary screen. closeEvent turns down every close request, so the
 * window only goes away when the update's observer hides and deletes it and clears fmProgress.
 */
#include "app/firmware/progress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include "app/ui/fonts.h"

namespace zi516 {

TfmProgress* fmProgress = nullptr;

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the close, minimise and
// maximise buttons.
TfmProgress::TfmProgress(QWidget* owner)
    : QWidget(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("fmProgress"));
  setWindowTitle(QStringLiteral("正在更新固件"));
  setFont(DesignFont(QString::fromUtf8(kSongTi), 13));
  setFixedSize(kClientWidth, kClientHeight);

  CGauge1 = new QProgressBar(this);
  CGauge1->setObjectName(QStringLiteral("CGauge1"));
  CGauge1->setGeometry(16, 16, 377, 25);
  CGauge1->setOrientation(Qt::Horizontal);
  CGauge1->setAlignment(Qt::AlignCenter);
  QPalette bar = CGauge1->palette();
  bar.setColor(QPalette::Highlight, QColor(0, 0, 255));
  CGauge1->setPalette(bar);

  // Centred by its client area; the frame the window manager adds is small beside it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Example: an available area centred at (960, 520) puts the top-left corner at (756, 492),
    // since 57 / 2 truncates to 28.
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

void TfmProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace zi516
