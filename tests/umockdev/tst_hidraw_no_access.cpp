// The program as a user without access rights to the instrument's hidraw node, on the
// hidraw path (hidapi's open, the node's rights): run by hidraw_no_access_test.cmake as
// another user beside zi516-hidraw-bed, which gives every user access to the node a while
// after the start, as installing the access rule and `udevadm trigger` do.
#include <QApplication>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "core/device/access_hint.h"

using namespace zi516;

class TestHidrawNoAccess : public QObject {
  Q_OBJECT
 private slots:
  void theNoticeComesAndGoesWhenAccessIsGiven() {
    QTemporaryDir folder;  // the program's folder ("Reopen.txt")
    QVERIFY(folder.isValid());
    InstallDir = QFile::encodeName(folder.path() + QLatin1Char('/')).toStdString();
    QFile buildTree(folder.filePath(QString::fromLatin1(TfmMother::kBuildTreeMarker)));
    QVERIFY(buildTree.open(QIODevice::WriteOnly));  // keeps the list there, not in the user's folder
    qputenv("ZI516_DEVICE", "hid");
    ScriptedDialogs dialogs;  // the firmware check after the connection asks nobody

    TfmMother w;
    QCOMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    QVERIFY2(w.AccessNotice().endsWith(QString::fromStdString(UdevRuleInstallCommand())),
             qPrintable(w.AccessNotice()));
    QCOMPARE(w.StatusPanelText(2), w.AccessNotice());
    QVERIFY(w.CurrentDevice() == nullptr);

    // The bed gives access later; no device change comes with it, the retried open finds it.
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanelText(0), QStringLiteral("设备已连接"), 15000);
    w.Timer1->stop();
    QVERIFY(w.AccessNotice().isEmpty());
    QCOMPARE(w.StatusPanelText(2), TfmMother::SamplingSensitivityText());
    QCOMPARE(w.CurrentDevice()->Info().path, std::string("/dev/hidraw0"));
    QVERIFY(w.RequestStatus());
    delete fmInfo;
    fmInfo = nullptr;
  }
};

int main(int argc, char** argv) {
  if (!std::getenv("UMOCKDEV_DIR")) {
    std::fprintf(stderr,
                 "tst_hidraw_no_access runs beside zi516-hidraw-bed (see hidraw_no_access_test.cmake)\n");
    return 1;
  }
  QApplication app(argc, argv);
  TestHidrawNoAccess test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_hidraw_no_access.moc"
