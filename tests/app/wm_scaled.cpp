// The windows at 200% scaling under a real window manager (run by with_window_manager.sh on
// a 1280 × 1024 screen, so 640 × 512 logical pixels): each one, once framed, lies inside the
// free area of the screen, title bar included, and the information window's plot inside it.
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "support/program_scratch.h"

using namespace zi516;

namespace {

bool Framed(const QWidget& w) { return w.frameGeometry().height() > w.geometry().height(); }

QString Describe(const QRect& r) {
  return QStringLiteral("frame at %1,%2 size %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestScaled : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(scratch_.Enter(nullptr)); }

  void theScreenIsSmallerThanTheDesign() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(area.width() < TfmMother::kOuterWidth && area.height() < TfmMother::kOuterHeight,
             qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
  }

  void theMainWindowWithItsTitleAndMenuOnTheScreen() {
    TfmMother w;
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(w), 10000);
    const QRect area = w.screen()->availableGeometry();
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(w.frameGeometry()), qPrintable(Describe(w.frameGeometry())), 5000);
    QVERIFY(area.contains(w.menuBar()->mapToGlobal(QPoint(0, 0))));
  }

  void theInformationWindowAndItsPlotOnTheScreen() {
    TfmInfo info;
    info.show();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(info), 10000);
    const QRect area = info.screen()->availableGeometry();
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(info.frameGeometry()), qPrintable(Describe(info.frameGeometry())),
                              5000);
    // The whole plot within the window, showing the designed span of samples.
    QTRY_VERIFY_WITH_TIMEOUT(info.rect().contains(info.pbCarrierWave->geometry()), 5000);
    QCOMPARE(info.pbCarrierWave->View().first, 0.0);
    QCOMPARE(info.pbCarrierWave->View().scale,
             double(info.pbCarrierWave->width()) / TfmInfo::kDesignedPlot.width());
  }

 private:
  testing_support::ProgramScratch scratch_;
};

int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  TestScaled test;
  return QTest::qExec(&test, argc, argv);
}
#include "wm_scaled.moc"
