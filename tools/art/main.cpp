// zi516-art OUTDIR --chat URL --mail URL --shop URL --web URL --maker TEXT --address TEXT
// Writes about.bmp (489 × 458), caption.bmp (14 × 22) and caption1.bmp (92 × 22), 24-bit
// Windows bitmaps, into OUTDIR. Run at build time; the build then compresses about.bmp.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "art.h"
#include "bmp_writer.h"

namespace {

// Fails on a failed open or a short write, naming the path on stderr.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "zi516-art: cannot write '%s'\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no window is ever shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform is set before the application is built, so no display is needed at
  // build time.
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Draws the about picture and the caption-bar bitmaps."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("folder for the .bmp files"));
  const QCommandLineOption chat(QStringLiteral("chat"), QStringLiteral("chat link"), QStringLiteral("url"));
  const QCommandLineOption mail(QStringLiteral("mail"), QStringLiteral("e-mail link"), QStringLiteral("url"));
  const QCommandLineOption shop(QStringLiteral("shop"), QStringLiteral("shop messaging link"),
                                QStringLiteral("url"));
  const QCommandLineOption web(QStringLiteral("web"), QStringLiteral("web site"), QStringLiteral("url"));
  const QCommandLineOption maker(QStringLiteral("maker"), QStringLiteral("maker's name"),
                                 QStringLiteral("text"));
  const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("maker's address"),
                                   QStringLiteral("text"));
  parser.addOptions({chat, mail, shop, web, maker, address});
  parser.process(app);
  // Requires exactly one positional argument, otherwise prints help and exits with 2. The options
  // are not required; a missing one yields an empty string that is drawn as such.
  if (parser.positionalArguments().size() != 1) parser.showHelp(2);

  const QDir out(parser.positionalArguments().first());
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "zi516-art: cannot make '%s'\n", qPrintable(out.path()));
    return 1;
  }
  using namespace zi516::art;
  // The values are listed in AboutTexts' field order: chat, mail, shop, web, maker, address.
  const AboutTexts texts{parser.value(chat), parser.value(mail),  parser.value(shop),
                         parser.value(web),  parser.value(maker), parser.value(address)};
  // The && chain stops at the first failed write, so later files are not written and the program
  // returns 1.
  const bool ok = Write(out.filePath(QStringLiteral("about.bmp")), Bmp24(AboutPicture(texts))) &&
                  Write(out.filePath(QStringLiteral("caption.bmp")), Bmp24(CaptionStrip())) &&
                  Write(out.filePath(QStringLiteral("caption1.bmp")), Bmp24(CaptionEnd()));
  return ok ? 0 : 1;
}
