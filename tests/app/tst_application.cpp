// The application object's share of the program's language: Qt's own texts in Chinese.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/shell/application.h"
#include "app/shell/file_dialog_portal.h"

using zi516::PortalFacts;
// Registers PortalFacts with Qt's metatype system, so QTest::addColumn and QFETCH can carry it as
// a column of the data-driven test.
Q_DECLARE_METATYPE(PortalFacts)

namespace {

// Starts from every boolean fact set to true and leaves platform and chosenTheme at their
// defaults; each data row changes one field of this base, so its expected result shows that
// field's effect alone.
PortalFacts Desktop() {
  PortalFacts f;
  f.desktopSession = f.sessionBus = f.themePlugin = f.fileChooserPortal = true;
  return f;
}

// Creates the missing parent folders first, so nested paths under the temporary folder can be
// written in one call; a failed open is recorded as a failure and returns from this helper.
void Write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

}  // namespace

class TestApplication : public QObject {
  Q_OBJECT
 private slots:
  void standardButtonsSpeakChinese() {
    QMessageBox before;
    before.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Checks the untranslated English label first, so the Chinese texts below can only come from
    // the catalogue loaded next.
    QCOMPARE(before.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));

    // The catalogue comes with the build's dependencies (Qt's translations package).
    QVERIFY(zi516::LoadQtTranslation(*QCoreApplication::instance()));

    // Built after the load, with Ok and Cancel added to Yes and No.
    QMessageBox after;
    after.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(after.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(after.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    QCOMPARE(after.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(after.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  }

  // Two rows expect the portal (the full desktop, and that desktop under wayland); in the other
  // six, one changed fact rules it out.
  void fileDialogsThroughThePortalOnADesktop_data() {
    QTest::addColumn<PortalFacts>("facts");
    QTest::addColumn<bool>("portal");
    QTest::newRow("desktop with a file chooser") << Desktop() << true;
    PortalFacts f = Desktop();
    f.platform = QStringLiteral("wayland");
    QTest::newRow("wayland") << f << true;
    f = Desktop();
    f.chosenTheme = QStringLiteral("gtk3");
    QTest::newRow("the user chose a theme") << f << false;
    f = Desktop();
    f.platform = QStringLiteral("offscreen");
    QTest::newRow("offscreen") << f << false;
    f = Desktop();
    f.desktopSession = false;
    QTest::newRow("no desktop (a bare window manager)") << f << false;
    f = Desktop();
    f.sessionBus = false;
    QTest::newRow("no session bus") << f << false;
    f = Desktop();
    f.themePlugin = false;
    QTest::newRow("no theme plugin") << f << false;
    f = Desktop();
    f.fileChooserPortal = false;
    QTest::newRow("portal without a file chooser") << f << false;
  }
  void fileDialogsThroughThePortalOnADesktop() {
    QFETCH(PortalFacts, facts);
    QFETCH(bool, portal);
    QCOMPARE(zi516::UsePortalFileDialogs(facts), portal);
  }

  // Each step adds one file and gathers the facts afresh: empty folders, the service file alone,
  // and a backend without FileChooser all give false; only a second backend that lists FileChooser
  // among its interfaces gives true.
  void theFileChooserPortalIsFoundInTheDataFolders() {
#ifdef _WIN32
    QSKIP("the portal belongs to Linux desktops");
#endif
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    // The first entry names a folder that is never created, so the search has to get past it to
    // the real one after the colon.
    qputenv("XDG_DATA_DIRS", (data.path() + QStringLiteral("/none:") + data.path()).toLocal8Bit());
    QVERIFY(!zi516::GatherPortalFacts().fileChooserPortal);
    Write(data.path() + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"),
          "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\n");
    QVERIFY(!zi516::GatherPortalFacts().fileChooserPortal);  // the service alone
    Write(data.path() + QStringLiteral("/xdg-desktop-portal/portals/gtk.portal"),
          "[portal]\nInterfaces=org.freedesktop.impl.portal.Settings;\n");
    QVERIFY(!zi516::GatherPortalFacts().fileChooserPortal);  // a backend without a file chooser
    Write(data.path() + QStringLiteral("/xdg-desktop-portal/portals/gnome.portal"),
          "[portal]\nInterfaces=org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.FileChooser;\n");
    QVERIFY(zi516::GatherPortalFacts().fileChooserPortal);
    qputenv("XDG_DATA_DIRS", saved);
  }

  // Clears the variable first, so a value from the surrounding environment cannot make the
  // emptiness check pass or fail.
  void theChoiceIsNotHandedOn() {
    // In the offscreen test platform the portal is never chosen, and nothing is left behind.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    const bool chosen = zi516::ChoosePortalFileDialogs();
    QVERIFY(!chosen);
    QVERIFY(qgetenv("QT_QPA_PLATFORMTHEME").isEmpty());
    // Set by hand here; ForgetPortalChoice(true) must clear it, as the check below shows.
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    zi516::ForgetPortalChoice(true);
    QVERIFY(qgetenv("QT_QPA_PLATFORMTHEME").isEmpty());
  }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
