#include "app/ui/fonts.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace zi516 {

namespace {

// The Song face: AR PL UMing CN (installed by scripts/install-deps.sh) has 宋体's widths at
// 12–16 px (a full em for Chinese, half an em for Latin) and a line of 15 px at 16 px, so the
// help text's eight lines fit its box. The others are what a machine without it may have.
const QStringList kSongStandIns = {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL SungtiL GB"),
                                   QStringLiteral("Noto Serif CJK SC"),
                                   QStringLiteral("WenQuanYi Micro Hei")};

constexpr int kSongCrispPixels = 16;

// The Latin dialog faces: a plain sans for Latin; Chinese in them falls back to the Song
// face, as a Chinese desktop links them to it.
QStringList SansStandIns() {
  return QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")} + kSongStandIns;
}

}  // namespace

QStringList FaceStandIns(const QString& face) {
  if (face == QString::fromUtf8(kSongTi) || face.compare(QLatin1String("SimSun"), Qt::CaseInsensitive) == 0) {
    return kSongStandIns;
  }
  if (face == QLatin1String(kMsSansSerif) || face == QLatin1String(kTahoma)) {
    return SansStandIns();
  }
  return {};
}

void InstallFaceStandIns() {
  for (const char* face : {kSongTi, "SimSun", kMsSansSerif, kTahoma}) {
    const QString name = QString::fromUtf8(face);
    // Replace, not add: a second call must not double the list.
    QFont::removeSubstitutions(name);
    QFont::insertSubstitutions(name, FaceStandIns(name));
  }
}

QFont MixedTextFont(int pixelSize) {
  // Windows has Microsoft YaHei; scripts/install-deps.sh installs WenQuanYi Micro Hei.
  const QStringList faces = QStringList{QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                                        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("SimSun")} +
                            kSongStandIns;
  const QStringList installed = QFontDatabase::families();
  QFont font(QString::fromUtf8(kSongTi));
  for (const QString& face : faces) {
    if (installed.contains(face)) {
      font = QFont(face);
      break;
    }
  }
  font.setPixelSize(pixelSize);
  return font;
}

// Whether the Song face is drawn crisp (without smoothing) at its small sizes. On Windows
// only 宋体 itself is: its bitmaps are what a Chinese desktop shows, while Windows draws a
// stand-in's outlines unsmoothed with strokes missing. FreeType draws the stand-ins crisp.
namespace {
bool SongDrawnCrisp() {
#ifdef _WIN32
  static const bool installed = [] {
    const QStringList families = QFontDatabase::families();
    return families.contains(QString::fromUtf8(kSongTi)) ||
           families.contains(QStringLiteral("SimSun"), Qt::CaseInsensitive);
  }();
  return installed;
#else
  return true;
#endif
}
}  // namespace

QFont DesignFont(const QString& face, int pixelSize) {
  QFont font(face);
  font.setPixelSize(pixelSize);
  // 宋体 draws its small sizes from crisp bitmaps; smoothed, the Song face's hair-thin
  // strokes turn grey and faint at these sizes.
  if (pixelSize <= kSongCrispPixels && FaceStandIns(face) == kSongStandIns && SongDrawnCrisp()) {
    font.setStyleStrategy(QFont::NoAntialias);
  }
  return font;
}

}  // namespace zi516

namespace {
void InstallFaceStandInsAtStart() { zi516::InstallFaceStandIns(); }
}  // namespace
// Every window's fonts resolve through the stand-ins, also those made before any of ours.
Q_COREAPP_STARTUP_FUNCTION(InstallFaceStandInsAtStart)
