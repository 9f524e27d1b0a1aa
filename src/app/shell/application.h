#pragma once
// The application object: its title, and the box that shows an exception escaping an
// event handler (the loop then goes on).
#include <QApplication>
#include <QString>
#include <exception>

namespace zi516 {

// The application's title: its name and the caption of every exception box.
inline constexpr char kApplicationTitle[] = "ZI-516";

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  // Delivers the event; an exception from the receiver is shown with ShowException and
  // the event counts as not handled (returns false).
  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's own Simplified Chinese texts (standard buttons, file dialogs) when the
// catalogue is found beside the program or in Qt's translations folder. Returns whether
// it was installed; without it those texts stay in Qt's English.
bool LoadQtTranslation(QCoreApplication& app);

// The application's standard exception box: `message` as text, "ZI-516" as caption.
void ShowException(const QString& message);

// Runs `body`; an exception escaping it is shown with ShowException, with what() as the
// text, or an empty text for a thrown object that is no std::exception. Returns body's
// result, or `failed` after an exception.
template <typename F>
int GuardExceptions(F&& body, int failed) {
  try {
    return body();
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowException(QString());
  }
  return failed;
}

}  // namespace zi516
