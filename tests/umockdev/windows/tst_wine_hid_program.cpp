// The Windows program on Windows' HID path (hidapi's Windows backend, overlapped reads, the
// system's device notices) against the emulated instrument, under Wine inside the hidraw
// bed (tests/umockdev/wine_hid_run.sh): the main window connects, lists the codes the
// instrument captures, says "设备未连接" when the bed pulls the instrument, and connects
// again when it plugs it in. Skipped outside the bed (ZI516_WINE_HID_BED unset).
#include <QTreeWidget>
#include <QtTest>

#include "app/shell/mother.h"
#include "support/program_scratch.h"

using namespace zi516;

class TestWineHidProgram : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    if (qEnvironmentVariableIsEmpty("ZI516_WINE_HID_BED")) QSKIP("runs inside the hidraw bed only");
    QVERIFY(scratch_.Enter("hid"));
  }

  void connectsListsCodesAndSeesTheUnplug() {
    TfmMother w;
    w.show();
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备已连接"), 20000);
    QVERIFY(w.RequestStatus());
    QVERIFY(w.DeviceStatus.SerialNumber() != 0);
    // The bed captures a code every 200 ms.
    QTRY_VERIFY_WITH_TIMEOUT(w.ListView3->topLevelItemCount() >= 3, 10000);
    QVERIFY(!w.ListView3->topLevelItem(0)->text(0).isEmpty());
    QVERIFY(!w.ListView3->topLevelItem(0)->text(3).isEmpty());
    // The bed pulls the instrument 30 s after its start.
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备未连接"), 40000);
    // And plugs it in again 3 s later: only the system's device notice can tell the
    // program (no periodic look runs beside it on Windows).
    const int listed = w.ListView3->topLevelItemCount();
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备已连接"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(w.ListView3->topLevelItemCount() > listed, 10000);
  }

 private:
  testing_support::ProgramScratch scratch_;
};

QTEST_MAIN(TestWineHidProgram)
#include "tst_wine_hid_program.moc"
