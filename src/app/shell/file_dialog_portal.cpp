/*
 * Decides, before the application object exists, whether Qt's portal platform theme is to be set
 * through QT_QPA_PLATFORMTHEME. GatherPortalFacts reads the environment, Qt's plugin folder and
 * the XDG data folders into a PortalFacts. UsePortalFileDialogs judges only those facts, so it can
 * be tested without the system. ChoosePortalFileDialogs joins the two on Linux alone, and
 * ForgetPortalChoice must be passed its result so that only a theme set here is removed.
 */
#include "app/shell/file_dialog_portal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

namespace zi516 {

namespace {

constexpr char kPortalTheme[] = "xdgdesktopportal";
constexpr char kFileChooser[] = "org.freedesktop.impl.portal.FileChooser";

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QStringList DataDirs() {
  QString dirs = Env("XDG_DATA_DIRS");
  // An unset or empty variable falls back to the XDG base-directory default.
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  // Empty entries from "::" or a trailing colon are dropped, so no path is probed from the root.
  return dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

bool HasFileChooserPortal() {
  bool service = false, backend = false;
  for (const QString& dir : DataDirs()) {
    // The service file and the backend may lie in different data folders; each flag is ORed over
    // all of them.
    service |= QFileInfo::exists(dir + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"));
    const QDir portals(dir + QStringLiteral("/xdg-desktop-portal/portals"));
    for (const QString& name : portals.entryList({QStringLiteral("*.portal")}, QDir::Files)) {
      QFile file(portals.filePath(name));
      // Only the first 64 KiB of each portal file are searched, as raw bytes, for the interface
      // name.
      if (file.open(QIODevice::ReadOnly) && file.read(64 * 1024).contains(kFileChooser)) backend = true;
    }
  }
  return service && backend;
}

}  // namespace

bool UsePortalFileDialogs(const PortalFacts& f) {
  // Only the part before the first colon counts: "wayland:opt" gives "wayland", and empty means
  // Qt's default.
  const QString platform = f.platform.section(QLatin1Char(':'), 0, 0);
  const bool windowed = platform.isEmpty() || platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
  return f.chosenTheme.isEmpty() && windowed && f.desktopSession && f.sessionBus && f.themePlugin &&
         f.fileChooserPortal;
}

PortalFacts GatherPortalFacts() {
  PortalFacts f;
  f.chosenTheme = Env("QT_QPA_PLATFORMTHEME");
  f.platform = Env("QT_QPA_PLATFORM");
  f.desktopSession = !Env("XDG_CURRENT_DESKTOP").isEmpty();
  f.sessionBus = !Env("DBUS_SESSION_BUS_ADDRESS").isEmpty();
  const QDir themes(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes"));
  f.themePlugin = !themes.entryList({QStringLiteral("*qxdgdesktopportal*")}, QDir::Files).isEmpty();
  f.fileChooserPortal = HasFileChooserPortal();
  return f;
}

bool ChoosePortalFileDialogs() {
#if defined(Q_OS_LINUX)
  // qputenv's success is returned, so a failed set reports nothing chosen and nothing is unset
  // later.
  if (UsePortalFileDialogs(GatherPortalFacts())) return qputenv("QT_QPA_PLATFORMTHEME", kPortalTheme);
#endif
  return false;
}

void ForgetPortalChoice(bool chosen) {
  if (chosen) qunsetenv("QT_QPA_PLATFORMTHEME");
}

}  // namespace zi516
