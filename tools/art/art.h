#pragma once
// The pictures zi516-art draws. Each is a pure function of its inputs and the fonts
// installed by scripts/install-deps.sh (WenQuanYi Micro Hei, DejaVu Sans).
#include <QImage>
#include <QString>

namespace zi516::art {

// Sizes the about window expects.
inline constexpr int kPictureWidth = 489;
inline constexpr int kPictureHeight = 458;
inline constexpr int kStripWidth = 14;
inline constexpr int kBarEndWidth = 92;
inline constexpr int kBarHeight = 22;

// The caption bar's background: a vertical green gradient, 14 × 22, stretched by the painter.
QImage CaptionStrip();
// The bar's right end, 92 × 22: the same background with three raised faces (minimise,
// maximise, close) at x 19–38, 43–62 and 67–86, rows 2–17.
QImage CaptionEnd();

// What the about picture shows that a release may change (build settings).
struct AboutTexts {
  QString chatUrl;  // instant-messaging chat link (zone 1)
  QString mailUrl;  // "mailto:" address (zone 2)
  QString shopUrl;  // shop platform's messaging page (zone 3)
  QString webUrl;   // the maker's web site (zone 4)
  QString maker;    // the maker's name, bottom line 1
  QString address;  // the maker's address, bottom line 2
};

// The about picture, 489 × 458: the instrument, the title with the edition, the contact
// block whose four link values lie in the window's hot zones, a compatibility badge and
// the maker's details. Rows 0–7 (under the caption bar) are plain background.
QImage AboutPicture(const AboutTexts& texts);

// What the picture writes for a link: "mailto:" and web schemes, a trailing "/" and any
// query dropped ("mailto:a@b.c?subject=x" → "a@b.c", "https://www.x.com/" → "www.x.com").
QString LinkDisplayText(const QString& url);

}  // namespace zi516::art
