/*
 * Paints owner-drawn menu items on a QPainter and routes Qt's menu drawing to that code through a
 * proxy style. Colour tables written as 0x00BBGGRR become QRgb through FromBgr and feed DrawItem,
 * which paints the background, highlight, text, submenu arrow and glyph of one item. MenuStyle
 * turns each QStyleOptionMenuItem into an Item and sends CE_MenuItem drawing to DrawItem and
 * CT_MenuItem sizing to MeasureItem. Install attaches one style to chosen menus and marks them
 * with a property that Installed reads; DrawOnly sets a second property that leaves sizing to the
 * base style.
 */
#include "app/ui/menu_painter.h"

#include <QAction>
#include <QFont>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <array>
#include <cmath>

namespace zi516::MenuPainter {

namespace {

// Colours as the design gives them, 0x00BBGGRR.
constexpr QRgb FromBgr(uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

constexpr uint32_t kGradient[19] = {0x0B9C1F, 0x0B9B1F, 0x0C991F, 0x0C981F, 0x0C961F, 0x0D941F, 0x0D931F,
                                    0x0D911F, 0x0E901F, 0x0E8E1F, 0x0E8C20, 0x0F8B20, 0x0F8920, 0x0F8820,
                                    0x108620, 0x108520, 0x108320, 0x118120, 0x118020};

constexpr uint32_t kNotSet = 0xFFFFFF;
constexpr uint32_t kProfile[13] = {0x0C981F, 0x0C961F, 0x0D941F, 0x0D931F, 0x0D911F, 0x0E901F, 0x0E8E1F,
                                   0x0E8C20, 0x0F8B20, 0x0F8920, 0x0F8820, 0x108620, 0x108520};
// Column k counts inwards from the item's side edge. Entries 0 … 3 are the top rows, 4 … 16 the
// rows between and 17 … 20 the bottom rows. Column 0 has one colour for all middle entries.
// kNotSet entries are not painted, so the item background shows through at the corners.
constexpr std::array<std::array<uint32_t, 21>, 4> kEdges = [] {
  std::array<std::array<uint32_t, 21>, 4> e{};
  const uint32_t top[4][4] = {{kNotSet, kNotSet, 0x3B7443, 0x1A5922},
                              {kNotSet, 0x21632A, 0x0E8A1F, 0x0D971F},
                              {0x387240, 0x0F891F, 0x0B9B1F, 0x0C991F},
                              {0x185620, 0x0C9A1F, 0x0B9B1F, 0x0C991F}};
  const uint32_t bottom[4][4] = {{0x1A5923, 0x3B7343, kNotSet, kNotSet},
                                 {0x118220, 0x137720, 0x21612A, kNotSet},
                                 {0x108320, 0x118120, 0x137520, 0x397040},
                                 {0x108320, 0x118120, 0x127F20, 0x1A5822}};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) {
      e[k][i] = top[k][i];
      e[k][17 + i] = bottom[k][i];
    }
    for (int i = 0; i < 13; ++i) e[k][4 + i] = (k == 0) ? 0x185620 : kProfile[i];
  }
  return e;
}();

constexpr QRgb kGlyphFrame = 0xFF7A7063;   // 0x63707A
constexpr QRgb kGlyphCorner = 0xFFBAB3AC;  // 0xACB3BA

// The eight glyphs, drawn once: rings and squares with their marks, on the item
// background or on the highlight's green (the rows the glyph covers in a 25-pixel item).
struct Glyphs {
  // The layout is px[image][column i][row j], where image = kind × 4 + selected × 2 + checked;
  // kind 0 is the ring and kind 1 the square.
  QRgb px[8][14][14];
  Glyphs() {
    for (int kind = 0; kind < 2; ++kind)
      for (int sel = 0; sel < 2; ++sel)
        for (int chk = 0; chk < 2; ++chk) {
          auto& g = px[kind * 4 + sel * 2 + chk];
          for (int j = 0; j < 14; ++j) {
            // DrawItem puts a selected glyph's top at T + 5 in a 25-pixel item, so glyph row j
            // lies on highlight row j + 4, whose index is 18 × (j + 4) / 22. For example, j = 0
            // gives 3 and j = 13 gives 13.
            const QRgb bg = sel ? FromBgr(kGradient[18 * (j + 4) / 22]) : kItemBackground;
            for (int i = 0; i < 14; ++i)
              g[i][j] = kind == 0 ? Radio(i, j, chk != 0, bg) : Check(i, j, chk != 0, bg);
          }
        }
  }
  // t is clamped, so callers can pass raw distances as weights; the result is rounded to the
  // nearest value.
  static QRgb Mix(QRgb a, QRgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return qRgb(int(qRed(a) * (1 - t) + qRed(b) * t + 0.5), int(qGreen(a) * (1 - t) + qGreen(b) * t + 0.5),
                int(qBlue(a) * (1 - t) + qBlue(b) * t + 0.5));
  }
  // A ring 12 px across (outer radius 6, 1.2 px wide) around a white face, centred in 13 × 13.
  static QRgb Radio(int i, int j, bool checked, QRgb bg) {
    // d is the pixel centre's distance from (6.5, 6.5). The face is white for d ≤ 5 and background
    // for d ≥ 6. The ring's weight peaks at 5.3 and reaches zero at 4.2 and 6.4. The dot is solid
    // for d ≤ 1.6. Column or row 13 has d ≥ 7, so it is background.
    const double d = std::hypot(i + 0.5 - 6.5, j + 0.5 - 6.5);
    QRgb c = Mix(qRgb(255, 255, 255), bg, d - 5.0);          // face inside, background outside
    c = Mix(c, kGlyphFrame, 1.0 - std::abs(d - 5.3) / 1.1);  // the ring
    if (checked) c = Mix(c, qRgb(0, 0, 0), 2.6 - d);         // the dot, about 4 across
    return c;
  }
  // A 13 × 13 square frame with softened corners, white inside; column and row 13 background.
  static QRgb Check(int i, int j, bool checked, QRgb bg) {
    if (i == 13 || j == 13) return bg;
    const bool edgeI = i == 0 || i == 12, edgeJ = j == 0 || j == 12;
    if (edgeI && edgeJ) return kGlyphCorner;
    if (edgeI || edgeJ) return kGlyphFrame;
    if (checked) {
      // The tick: down from (3, 6) to (5, 9), then up to (10, 3), two pixels thick.
      const int tickRow = i <= 5 ? 6 + (i - 3) * 3 / 2 : 9 - (i - 5) * 6 / 5;
      if (i >= 3 && i <= 10 && (j == tickRow || j == tickRow + 1)) return qRgb(0, 0, 0);
    }
    return qRgb(255, 255, 255);
  }
};

// A function-local static, built on first use with thread-safe initialisation.
const Glyphs& TheGlyphs() {
  static const Glyphs glyphs;
  return glyphs;
}

// The span is half-open, [x0, x1); nothing is drawn when x1 ≤ x0.
void HLine(QPainter& p, int y, int x0, int x1, QRgb c) {
  if (x1 > x0) p.fillRect(QRect(x0, y, x1 - x0, 1), QColor(c));
}

void SetPixel(QPainter& p, int x, int y, QRgb c) { p.fillRect(QRect(x, y, 1, 1), QColor(c)); }

}  // namespace

QRgb MenuGradient(int index) { return FromBgr(kGradient[index]); }

// A real colour never equals 0, because qRgb sets alpha to 255, so DrawItem can read 0 as "leave
// this pixel".
QRgb HighlightEdge(int k, int entry) {
  const uint32_t v = kEdges[k][entry];
  return v == kNotSet ? 0 : FromBgr(v);
}

QRgb GlyphPixel(int kind, bool selected, bool checked, int i, int j) {
  return TheGlyphs().px[kind * 4 + selected * 2 + checked][i][j];
}

QSize MeasureItem(const QString& caption, const QFontMetrics& metrics) {
  // The height is 25 whatever the font.
  return QSize(metrics.horizontalAdvance(caption) + kExtraWidth, kItemHeight);
}

void DrawGlyph(QPainter& canvas, int x, int y, int kind, bool selected, bool checked) {
  for (int i = 0; i < 14; ++i)
    for (int j = 0; j < 14; ++j) SetPixel(canvas, x + i, y + j, GlyphPixel(kind, selected, checked, i, j));
}

void DrawItem(QPainter& canvas, const QRect& rect, const Item& item) {
  // The separator's early return restores the painter too, so neither path leaks font, pen or hint
  // changes to the caller.
  canvas.save();
  // Drawing stays on whole pixels, which the per-pixel edges and glyphs need.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  // R and B are exclusive: a 200 × 25 rect at (0, 0) gives R = 200 and B = 25.
  const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
  const int h = B - T;
  QFont font = canvas.font();
  font.setPixelSize(12);
  canvas.setFont(font);
  const QString shortcut = item.shortcut + QStringLiteral("  ");
  // An image-list width of 16 gives a band 25 wide, so Xb = L + 25; a width of 0 gives no band.
  const int column = item.imageListWidth > 0 ? item.imageListWidth + 9 : 0;
  const int iconLeft = L + 4;
  const int Xb = L + column;

  canvas.fillRect(QRect(L, T, R - L, h), QColor(kItemBackground));
  if (Xb > L) canvas.fillRect(QRect(L, T, Xb - L, h), QColor(kIconBand));

  if (item.caption == QLatin1String("-")) {
    // For h = 25 the dark line lies at T + 11 and the white one at T + 12.
    HLine(canvas, T + h / 2 - 1, Xb + 7, R - 7, kSeparatorUpper);
    HLine(canvas, T + h / 2, Xb + 7, R - 7, qRgb(255, 255, 255));
    canvas.restore();
    return;
  }
  const bool hasIcon = column > 0 && !item.icon.isNull();
  int textTop = T;
  if (item.selected && !item.disabled) {
    // The border and gradient span L + 4 … R − 4; the four columns at each side come from the edge
    // table.
    HLine(canvas, T, L + 4, R - 4, kHighlightBorder);
    HLine(canvas, B - 1, L + 4, R - 4, kHighlightBorder);
    // Heights of 3 and 9 would divide by zero below; such items never arise (25 measured,
    // the platform's own taller), and get the plain gradient and edges of one row.
    const unsigned gradDiv = h > 3 ? unsigned(h - 3) : 1u;
    // For h = 25, i runs from 0 to 22 with divisor 22, so the index goes from 0 to 18.
    for (int i = 0; i < h - 2; ++i)
      HLine(canvas, T + 1 + i, L + 4, R - 4, MenuGradient(18u * unsigned(i) / gradDiv));
    for (int k = 0; k < 4; ++k) {
      for (int r = 0; r < 4; ++r) {
        // A bottom row B − 1 − r takes entry 20 − r, and each entry is mirrored to the right side.
        if (QRgb c = HighlightEdge(k, r)) {
          SetPixel(canvas, L + k, T + r, c);
          SetPixel(canvas, R - 1 - k, T + r, c);
        }
        if (QRgb c = HighlightEdge(k, 20 - r)) {
          SetPixel(canvas, L + k, B - 1 - r, c);
          SetPixel(canvas, R - 1 - k, B - 1 - r, c);
        }
      }
      const unsigned edgeDiv = h > 9 ? unsigned(h - 9) : 1u;
      // For h = 25 the 17 rows T + 4 … T + 20 take entries 4 + 12 × i / 16, that is 4 … 16.
      for (int i = 0; i < h - 8; ++i) {
        const QRgb c = HighlightEdge(k, int(12u * unsigned(i) / edgeDiv) + 4);
        SetPixel(canvas, L + k, T + 4 + i, c);
        SetPixel(canvas, R - 1 - k, T + 4 + i, c);
      }
    }
    if (hasIcon) canvas.drawPixmap(iconLeft, T + 4, item.icon);
    // After the halving below, selected text starts at T + 5 and plain text at T + 6 (for h = 25
    // and 9 points).
    textTop = T - 2;
  } else if (hasIcon) {
    canvas.drawPixmap(iconLeft, T + 2, item.icon);
  }

  const QColor textColour = item.selected ? Qt::white : Qt::black;
  // The text's top: centred on the font's size in points (9 for 12 px at 96 dpi).
  const int points = int(std::lround(font.pixelSize() * 72.0 / 96.0));
  QRect text(Xb + 10, textTop + (B - textTop - points) / 2 - 2, 0, 0);
  text.setRight(R - 1);
  text.setBottom(B - 1);
  if (item.isDefault) {
    font.setBold(true);
    canvas.setFont(font);
  }
  // The indent leaves room for the glyph, drawn 20 pixels left of the text.
  if (item.helpContext != 0) text.setLeft(text.left() + 12);
  auto drawTexts = [&](const QRect& r, const QColor& c) {
    canvas.setPen(c);
    canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, item.caption);
    canvas.drawText(r, Qt::AlignRight | Qt::AlignTop, shortcut);
  };
  // The platform draws this arrow itself after an owner-drawn item that opens a submenu.
  auto drawArrow = [&](int dx, int dy, const QColor& c) {
    // Column i has 2 × half + 1 rows, so with kArrowWidth 4 the columns are 7, 5, 3 and 1 rows
    // high, and the tip is at R − 9.
    const int tip = R - 1 - kArrowTipInset + dx, middle = T + h / 2 + dy;
    for (int i = 0; i < kArrowWidth; ++i) {
      const int half = kArrowWidth - 1 - i;
      canvas.fillRect(QRect(tip - half, middle - half, 1, 2 * half + 1), c);
    }
  };
  if (item.disabled) {
    // A white copy one pixel down and right of the grey text gives the embossed look.
    drawTexts(text.translated(1, 1), Qt::white);
    drawTexts(text, QColor(kDisabledText));
    if (item.subMenu) {
      drawArrow(1, 1, Qt::white);
      drawArrow(0, 0, QColor(kDisabledText));
    }
  } else {
    drawTexts(text, textColour);
    if (item.subMenu) drawArrow(0, 0, textColour);
  }
  if (item.helpContext == 1 || item.helpContext == 2) {
    // For an indented item in a 16-wide image list, the glyph's top-left is (L + 27, T + 6).
    DrawGlyph(canvas, text.left() - 20, text.top(), item.helpContext - 1, item.selected, item.checked);
  }
  canvas.restore();
}

namespace {

// This property is read from the widget being measured; drawing still goes through DrawItem.
constexpr char kDrawOnlyProperty[] = "zi516MenuDrawOnly";

// Measures and draws the items of the menus it is set on; everything else is the
// application's style.
class MenuStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const bool drawOnly = widget != nullptr && widget->property(kDrawOnlyProperty).toBool();
    if (type == CT_MenuItem && item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator &&
        !drawOnly) {
      // The caption as stored; QMenu appends the shortcut after a tab.
      return MeasureItem(item->text.section(QLatin1Char('\t'), 0, 0), QFontMetrics(item->font));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* opt = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || opt == nullptr) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    Item item;
    // A separator always reaches DrawItem as "-".
    item.caption = opt->menuItemType == QStyleOptionMenuItem::Separator
                       ? QStringLiteral("-")
                       : opt->text.section(QLatin1Char('\t'), 0, 0);
    // With the default end, this keeps everything after the first tab.
    item.shortcut = opt->text.section(QLatin1Char('\t'), 1);
    item.icon = opt->icon.pixmap(16, 16);
    item.selected = (opt->state & State_Selected) != 0;
    item.disabled = (opt->state & State_Enabled) == 0;
    item.isDefault = opt->menuItemType == QStyleOptionMenuItem::DefaultItem;
    item.checked = opt->checked;
    item.subMenu = opt->menuItemType == QStyleOptionMenuItem::SubMenu;
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
      // The style option carries no action, so the action is found again at the item's centre; a
      // missing property gives 0.
      if (const QAction* action = menu->actionAt(opt->rect.center())) {
        item.helpContext = action->property("helpContext").toInt();
      }
    }
    painter->save();
    painter->setFont(opt->font);
    DrawItem(*painter, opt->rect, item);
    painter->restore();
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The items fill the menu from edge to edge, as owner-drawn items do.
    if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

constexpr char kInstalledProperty[] = "zi516MenuPainter";

// A menu's own style stands for its items' measure and draw handlers: a main-menu item
// loses any it had to the painter, a popup item keeps one.
void Attach(QMenu* menu, QStyle* style, bool replace) {
  // Without replace, a menu whose style was set explicitly keeps it and is not marked.
  if (!replace && menu->testAttribute(Qt::WA_SetStyle)) return;
  menu->setStyle(style);
  menu->setProperty(kInstalledProperty, true);
}

}  // namespace

void Install(QMainWindow* form) {
  // A single style serves every menu here. It is owned by the form, not by any menu.
  auto* style = new MenuStyle();
  style->setParent(form);  // lives as long as the menus that use it
  for (QAction* top : form->menuBar()->actions()) {
    QMenu* dropDown = top->menu();
    if (dropDown == nullptr) continue;
    Attach(dropDown, style, true);
    for (QAction* second : dropDown->actions()) {
      if (QMenu* sub = second->menu()) Attach(sub, style, true);
    }
  }
}

void Install(QMenu* popup) {
  auto* style = new MenuStyle();
  style->setParent(popup);
  Attach(popup, style, false);
  for (QAction* item : popup->actions()) {
    if (QMenu* sub = item->menu()) Attach(sub, style, false);
  }
}

// A menu that was never attached has no property, which converts to false.
bool Installed(const QMenu* menu) { return menu->property(kInstalledProperty).toBool(); }

void DrawOnly(QMenu* menu) { menu->setProperty(kDrawOnlyProperty, true); }

}  // namespace zi516::MenuPainter
