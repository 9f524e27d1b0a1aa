// The main window under a real window manager (run by with_window_manager.sh): once the
// window manager has framed it, the outer size is the designed 660 × 577 and the frame
// is centred on the screen.
#include <QScreen>
#include <QtTest>

#include "app/shell/mother.h"
#include "support/program_scratch.h"

using namespace zi516;

class TestMotherFramed : public QObject {
  Q_OBJECT
 private slots:
  void outerSizeAndCentreOnceFramed() {
    testing_support::ProgramScratch scratch;
    QVERIFY(scratch.Enter(nullptr));
    TfmMother w;
    w.show();
    // The window manager's frame: a title bar at least.
    QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry().height() > w.geometry().height(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().size(),
                              QSize(TfmMother::kOuterWidth, TfmMother::kOuterHeight), 5000);
    const QRect area = w.screen()->availableGeometry();
    const QPoint expected(area.x() + (area.width() - TfmMother::kOuterWidth) / 2,
                          area.y() + (area.height() - TfmMother::kOuterHeight) / 2);
    QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry().topLeft(), expected, 5000);
  }
};

QTEST_MAIN(TestMotherFramed)
#include "wm_mother.moc"
