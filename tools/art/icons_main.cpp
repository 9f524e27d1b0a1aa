// zi516-icons OUTDIR SIZE...
// Writes the program's icon as OUTDIR/zi516-SIZE.png (SIZE × SIZE pixels) for each SIZE,
// drawn by the code that draws the window icon, for the desktop's icon theme.
// zi516-icons --ico FILE SIZE...
// Writes them all into one Windows icon file (PNG images inside), for the .exe files.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QtEndian>
#include <cstdio>
#include <vector>

#include "app/ui/program_icon.h"

int main(int argc, char** argv) {
  // Painting needs a GUI application; no window is ever shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  const bool ico = !args.isEmpty() && args.first() == QLatin1String("--ico");
  if (ico) args.removeFirst();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: zi516-icons OUTDIR SIZE...\n       zi516-icons --ico FILE SIZE...\n");
    return 2;
  }
  std::vector<int> sizes;
  for (const QString& arg : args.mid(1)) {
    bool ok = false;
    const int size = arg.toInt(&ok);
    if (!ok || size < 16 || size > (ico ? 256 : 1024)) {
      std::fprintf(stderr, "zi516-icons: '%s' is no icon size (16 to %d)\n", qPrintable(arg), ico ? 256 : 1024);
      return 2;
    }
    sizes.push_back(size);
  }
  if (ico) {
    // ICONDIR, one ICONDIRENTRY per size, then each image as PNG (Windows Vista and later).
    QByteArray header(6 + 16 * int(sizes.size()), '\0');
    QByteArray images;
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(quint16(sizes.size()), header.data() + 4);
    for (size_t i = 0; i < sizes.size(); ++i) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      zi516::DrawProgramIcon(sizes[i]).save(&buffer, "PNG");
      char* entry = header.data() + 6 + 16 * i;
      entry[0] = char(sizes[i] == 256 ? 0 : sizes[i]);  // 0 stands for 256
      entry[1] = entry[0];
      qToLittleEndian<quint16>(1, entry + 4);   // planes
      qToLittleEndian<quint16>(32, entry + 6);  // bits per pixel
      qToLittleEndian<quint32>(quint32(png.size()), entry + 8);
      qToLittleEndian<quint32>(quint32(header.size() + images.size()), entry + 12);
      images += png;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::WriteOnly) || file.write(header + images) != header.size() + images.size()) {
      std::fprintf(stderr, "zi516-icons: cannot write '%s'\n", qPrintable(args.first()));
      return 1;
    }
    return 0;
  }
  const QDir out(args.first());
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "zi516-icons: cannot make '%s'\n", qPrintable(out.path()));
    return 1;
  }
  for (const int size : sizes) {
    const QString path = out.filePath(QStringLiteral("zi516-%1.png").arg(size));
    if (!zi516::DrawProgramIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "zi516-icons: cannot write '%s'\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
