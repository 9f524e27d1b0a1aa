#pragma once
// The face names the windows are designed with ("宋体", "MS Sans Serif", "Tahoma") and the
// installed fonts that stand in for them. The one place that knows which font is which.
#include <QFont>
#include <QString>
#include <QStringList>

namespace zi516 {

inline constexpr char kSongTi[] = "宋体";
inline constexpr char kMsSansSerif[] = "MS Sans Serif";
inline constexpr char kTahoma[] = "Tahoma";

// Installed fonts tried in order for a designed face; empty for a face we do not map.
QStringList FaceStandIns(const QString& face);

// Makes every QFont that asks for a designed face get its stand-ins, first present wins.
// Safe to call again; runs by itself when the application object is created.
void InstallFaceStandIns();

// One installed face that draws Chinese and Latin alike, for text that mixes both on a line
// (the instrument's log lines), `pixelSize` pixels high: a sans CJK face where there is one,
// else the Song face's stand-in. A designed Latin face would draw the Chinese in another face.
QFont MixedTextFont(int pixelSize);

// A font of the designed face `face` with characters `pixelSize` pixels high; the Song
// face up to 16 px is drawn without smoothing, as 宋体 draws its bitmaps.
QFont DesignFont(const QString& face, int pixelSize);

}  // namespace zi516
