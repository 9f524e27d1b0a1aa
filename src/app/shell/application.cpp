#include "app/shell/application.h"

#include "app/shell/dialogs.h"

namespace zi516 {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kApplicationTitle));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  return GuardExceptions([&] { return int(QApplication::notify(receiver, event)); }, 0) != 0;
}

void ShowException(const QString& message) {
  Dialogs::Message(nullptr, message, QString::fromLatin1(kApplicationTitle), MessageButtons::Ok,
                   MessageIcon::Error);
}

}  // namespace zi516
