#pragma once
// The owner-drawn look of the main window's drop-down menus: measured 25-pixel items on a
// light background with a grey icon band, a green gradient highlight with rounded
// corners, embossed disabled text, right-aligned shortcuts and 14 × 14 radio or check
// glyphs. Pure painting on a QPainter, so tests check pixels on a QImage.
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QMainWindow;
class QMenu;

namespace zi516::MenuPainter {

inline constexpr int kItemHeight = 25;
inline constexpr int kExtraWidth = 80;
inline constexpr QRgb kItemBackground = 0xFFF8F5F2;  // 248, 245, 242
inline constexpr QRgb kIconBand = 0xFFA0A0A0;
inline constexpr QRgb kSeparatorUpper = 0xFFCAC1B3;   // 202, 193, 179
inline constexpr QRgb kHighlightBorder = 0xFF205618;  // 32, 86, 24
inline constexpr QRgb kDisabledText = 0xFFB5B3AC;     // 181, 179, 172

// What DrawItem needs of one item.
struct Item {
  QString caption;          // "-" for a separator; "&" marks the accelerator
  QString shortcut;         // the platform's text, e.g. "Ctrl+O"; empty for none
  QPixmap icon;             // null for none
  int imageListWidth = 16;  // 0: the menu has no image list, so no icon band
  bool selected = false;
  bool disabled = false;
  bool isDefault = false;
  bool checked = false;
  int helpContext = 0;  // 1: radio glyph, 2: check glyph; any non-zero value indents the text
  bool subMenu = false;  // opens a submenu: an arrow at the right, as the platform adds one
};

// The submenu arrow: a solid triangle pointing right, kArrowWidth columns wide and
// 2 × kArrowWidth − 1 rows high, centred on the item's height, its tip kArrowTipInset
// pixels left of the item's right edge; in the text's colour.
inline constexpr int kArrowWidth = 4;
inline constexpr int kArrowTipInset = 8;

// Colour `index` (0 … 18) of the highlight's gradient, top first.
QRgb MenuGradient(int index);
// HighlightEdges[k][entry] (k 0 … 3, entry 0 … 20); 0 where the entry is "not set".
QRgb HighlightEdge(int k, int entry);
// Pixel (column i, row j) of MenuGlyphs image kind × 4 + selected × 2 + checked.
QRgb GlyphPixel(int kind, bool selected, bool checked, int i, int j);

// The measured size of an item: 25 high, the caption's width ("&" included) plus 80.
QSize MeasureItem(const QString& caption, const QFontMetrics& metrics);
// Draws `item` into `rect`; the painter's font face is kept, its size set to 12 pixels.
// An item that opens a submenu also gets the arrow that the platform draws beside an
// owner-drawn item.
void DrawItem(QPainter& canvas, const QRect& rect, const Item& item);
// Paints one 14 × 14 glyph with its top-left pixel at (x, y), every pixel set.
void DrawGlyph(QPainter& canvas, int x, int y, int kind, bool selected, bool checked);

// Gives the drop-down menus of `form`'s menu bar (the items one and two levels below the
// bar) the painter: measured and drawn as above, replacing any style set on them. The bar
// itself and deeper menus keep the platform's drawing. An action's "helpContext" property
// (int) chooses its glyph.
void Install(QMainWindow* form);
// Gives a popup (context) menu the same look: `popup` and the submenus one level below it,
// each only when no style of its own was set on it (such a menu keeps its look). Deeper
// submenus are left alone. Submenus added later are not covered.
void Install(QMenu* popup);
// True when `menu` is drawn by the painter.
bool Installed(const QMenu* menu);
// Marks `menu` as one whose items the painter draws but does not measure: they keep the
// size the platform gives them (the recent-files items, which have no measure handler).
void DrawOnly(QMenu* menu);

}  // namespace zi516::MenuPainter
