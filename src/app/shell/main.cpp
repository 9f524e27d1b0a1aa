// Entry point of the program: single-instance rule, splash, main window, message loop.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include "app/shell/application.h"
#include "app/shell/file_dialog_portal.h"
#include "app/shell/mother.h"
#include "app/shell/single_instance.h"
#include "app/ui/info.h"
#include "app/ui/newabout.h"
#include "app/ui/skin.h"
#include "core/base/tick.h"

namespace {

int Run(int argc, char** argv) {
  using namespace zi516;
  InstallDir = InstallDirOf(QCoreApplication::applicationFilePath());

  // Only the first argument counts, and only for the single-instance rule.
  if (!CheckSingleInstance(argc > 1 ? QByteArray(argv[1]) : QByteArray())) {
    return 0;
  }

  fmAbout = new TfmAbout(nullptr);
  fmAbout->show();
  // Let the window system map the splash, then draw it before start-up goes on. The wait
  // is bounded: a window system that never reports it exposed does not hold start-up.
  QElapsedTimer mapping;
  mapping.start();
  while (!(fmAbout->windowHandle() && fmAbout->windowHandle()->isExposed()) && mapping.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
  fmAbout->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  fmAbout->SplashShownTick = TickCount();

  // Constructing the main window runs the first device check.
  fmMother = new TfmMother();

  // The information window exists from now on, hidden until its command shows it; log
  // lines reach it either way.
  fmInfo = new TfmInfo();
  // The control styling is then applied to every window the application holds.
  SkinApplier(fmMother);
  SkinApplier(fmInfo);

  fmMother->show();  // its first show waits out the splash, then hides it
  QApplication::exec();

  delete fmMother;
  fmMother = nullptr;
  delete fmInfo;
  fmInfo = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs its application object before any window or socket exists, so it comes
  // first; its title is set in its constructor.
  // On a Linux desktop, file dialogs are the desktop's own, through its portal.
  const bool portal = zi516::ChoosePortalFileDialogs();
  zi516::TApplication app(argc, argv);
  zi516::ForgetPortalChoice(portal);
  // Whatever escapes is shown in a box captioned with the application title; the
  // program still ends with 0.
  zi516::GuardExceptions([&] { return Run(argc, argv); }, 0);
  return 0;
}
