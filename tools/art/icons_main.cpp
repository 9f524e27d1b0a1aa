// zi516-icons OUTDIR SIZE...
// Writes the program's icon as OUTDIR/zi516-SIZE.png (SIZE × SIZE pixels) for each SIZE,
// drawn by the code that draws the window icon, for the desktop's icon theme.
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "app/ui/program_icon.h"

int main(int argc, char** argv) {
  // Painting needs a GUI application; no window is ever shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: zi516-icons OUTDIR SIZE...\n");
    return 2;
  }
  const QDir out(args.first());
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "zi516-icons: cannot make '%s'\n", qPrintable(out.path()));
    return 1;
  }
  for (const QString& arg : args.mid(1)) {
    bool ok = false;
    const int size = arg.toInt(&ok);
    if (!ok || size < 16 || size > 1024) {
      std::fprintf(stderr, "zi516-icons: '%s' is no icon size (16 to 1024)\n", qPrintable(arg));
      return 2;
    }
    const QString path = out.filePath(QStringLiteral("zi516-%1.png").arg(size));
    if (!zi516::DrawProgramIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "zi516-icons: cannot write '%s'\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
