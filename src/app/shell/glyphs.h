#pragma once
// The menu glyphs (ImageList3): 39 pictures of 16 × 16 pixels, drawn in code.
#include <QList>
#include <QPixmap>

namespace zi516 {

inline constexpr int kGlyphCount = 39;
inline constexpr int kGlyphSize = 16;

// Glyph indexes the menu uses.
enum MenuGlyph : int {
  kGlyphStar = 6,
  kGlyphOpenFolder = 7,
  kGlyphDoor = 8,
  kGlyphTools = 12,
  kGlyphBook = 21,
  kGlyphTrayArrow = 23,
};

// Glyph `index` (0 … 38) on a transparent background; a null pixmap for other indexes.
QPixmap DrawGlyph(int index);
// All 39 glyphs in index order.
QList<QPixmap> MakeImageList();

}  // namespace zi516
