#include "app/shell/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/shell/dialogs.h"
#include "app/ui/program_icon.h"

namespace zi516 {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kApplicationTitle));
  // Desktops find the installed entry (zi516.desktop), and with it the icon, by this name.
  setDesktopFileName(QStringLiteral("zi516"));
  LoadQtTranslation(*this);
  setWindowIcon(ProgramIcon());
}

bool LoadQtTranslation(QCoreApplication& app) {
  // The program speaks Chinese whatever the system's language, so Qt's own texts (the
  // buttons of message boxes, the file dialogs) must too. A deployed program carries the
  // catalogue beside it; an installed Qt keeps it in its translations folder.
  auto* translator = new QTranslator(&app);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const QString& dir : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
      return QCoreApplication::installTranslator(translator);
    }
  }
  delete translator;
  return false;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  return GuardExceptions([&] { return int(QApplication::notify(receiver, event)); }, 0) != 0;
}

void ShowException(const QString& message) {
  Dialogs::Message(nullptr, message, QString::fromLatin1(kApplicationTitle), MessageButtons::Ok,
                   MessageIcon::Error);
}

}  // namespace zi516
