#pragma once
// On a Linux desktop, file dialogs through the desktop's file-chooser portal: the desktop's
// own dialog, in the desktop's language, as Windows gives its native one. Qt uses the portal
// when its platform theme "xdgdesktopportal" is chosen before the application object exists.
#include <QString>

namespace zi516 {

// What decides it.
struct PortalFacts {
  QString chosenTheme;            // QT_QPA_PLATFORMTHEME as the user set it (empty: none)
  QString platform;               // QT_QPA_PLATFORM (empty: Qt's default for the system)
  bool desktopSession = false;    // XDG_CURRENT_DESKTOP names a desktop
  bool sessionBus = false;        // DBUS_SESSION_BUS_ADDRESS is set
  bool themePlugin = false;       // Qt's portal theme plugin is installed
  bool fileChooserPortal = false; // the portal service and a backend with a file chooser are installed
};

// True when the portal theme is to be chosen: a desktop session on a session bus, with the
// plugin and a file chooser behind the portal, no theme chosen by the user, and a platform
// with windows of its own (not offscreen, not minimal). Without a file chooser the portal
// theme's dialog would fail to open, so then Qt keeps its own.
bool UsePortalFileDialogs(const PortalFacts& facts);

// The facts of this system: the environment, the plugin in Qt's plugin folder, and the
// portal's service and backend files in the data folders (XDG_DATA_DIRS).
PortalFacts GatherPortalFacts();

// Before the application object: chooses the portal theme when UsePortalFileDialogs says
// so. Returns whether it did; call ForgetPortalChoice once the application exists.
bool ChoosePortalFileDialogs();
// Takes the choice out of the environment again, so programs started from this one (a PDF
// viewer for the manual) are not handed a theme the user did not choose.
void ForgetPortalChoice(bool chosen);

}  // namespace zi516
