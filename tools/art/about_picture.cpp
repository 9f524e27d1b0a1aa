// The about window's picture: banner with the instrument and the title, the contact block
// under the window's hot zones, a compatibility badge and the maker's details.
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrl>

#include "art.h"

namespace zi516::art {
namespace {

// Every text measurement below depends on these two families being installed: Fitted, the ribbon
// placement in Title and the underline length in LinkText all read widths from QFontMetrics.
const QString kCjk = QStringLiteral("WenQuanYi Micro Hei");
const QString kLatin = QStringLiteral("DejaVu Sans");

// AboutPicture fills the whole image with this colour first, and the body, banner and footer then
// cover everything except rows 0–7.
const QColor kBlank(232, 232, 232);  // the window's colour, under the caption bar
const QColor kInk(40, 46, 56);
const QColor kMuted(104, 112, 124);
const QColor kAccent(22, 92, 168);
const QColor kLink(12, 84, 196);

// The picture is cut into bands: banner rows 8–155, body gradient rows 156–371, footer rows
// 372–457. kValueLeft is the x where every contact value starts, just inside the hot zones that
// begin at x 142.
constexpr int kBannerTop = 8;  // picture rows 0–7 lie under the caption bar
constexpr int kBannerBottom = 156;
constexpr int kFooterTop = 372;
constexpr int kValueLeft = 145;

// Sizes are set in pixels, not points, so the layout keeps the same pixel sizes whatever dpi the
// offscreen platform reports.
QFont Font(const QString& family, int pixels, bool bold = false) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// `font` made smaller, down to 9 pixels, until `text` fits in `width`.
QFont Fitted(QFont font, const QString& text, int width) {
  // The font shrinks one pixel per round and stops at 9 pixels even if the text still overflows,
  // so over-long text can run past `width`. For example, a 14-pixel font whose text measures 220
  // against a width of 196 drops until it fits or reaches 9.
  while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(text) > width)
    font.setPixelSize(font.pixelSize() - 1);
  return font;
}

// Draws `text` with its vertical centre on `centreY`.
void TextAt(QPainter& p, int x, int centreY, const QString& text, const QFont& font, const QColor& colour) {
  p.setFont(font);
  p.setPen(colour);
  const QFontMetrics m(font);
  // The baseline is centreY + (ascent − descent) / 2, which puts the middle of the glyph box on
  // centreY. With ascent 13 and descent 3 the baseline lands at centreY + 5.
  p.drawText(x, centreY + (m.ascent() - m.descent()) / 2, text);
}

void Banner(QPainter& p) {
  // The gradient runs diagonally, from the banner's top-left corner to its bottom-right corner.
  const QRect r(0, kBannerTop, kPictureWidth, kBannerBottom - kBannerTop);
  QLinearGradient g(0, r.top(), kPictureWidth, r.bottom());
  g.setColorAt(0.0, QColor(10, 44, 98));
  g.setColorAt(0.55, QColor(18, 82, 156));
  g.setColorAt(1.0, QColor(30, 120, 190));
  p.fillRect(r, g);
  // Soft sweeping curves, like infrared waves crossing the banner.
  p.save();
  // The clip is needed because both ellipses are centred below the banner (y 190 and 230). Only
  // their upper parts show, and nothing spills into the body.
  p.setClipRect(r);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 14));
  p.drawEllipse(QPointF(470, 190), 260, 120);
  p.setBrush(QColor(255, 255, 255, 10));
  p.drawEllipse(QPointF(520, 230), 300, 150);
  p.setBrush(Qt::NoBrush);
  // Draws three concentric arcs about (66, 30) with radii 16, 27 and 38. Each spans 60° from 20°,
  // since Qt angles are in sixteenths of a degree, and their alpha fades 70, 50, 30 outward from
  // the instrument's window.
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(255, 255, 255, 70 - 20 * i), 2.0));
    const double radius = 16 + 11 * i;
    p.drawArc(QRectF(66 - radius, 30 - radius, 2 * radius, 2 * radius), 20 * 16, 60 * 16);
  }
  p.restore();
  // A thin light line where the banner ends.
  p.fillRect(QRect(0, kBannerBottom - 2, kPictureWidth, 2), QColor(90, 170, 230));
}

// The hand-held instrument, upright, its infrared window at the top.
void Instrument(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Shadow on the banner, kept off the light body below it.
  p.save();
  // The clip ends two rows above kBannerBottom, so the shadow ellipse, which spans y 144–156, is
  // cut before the light line and the body.
  p.setClipRect(QRect(0, kBannerTop, kPictureWidth, kBannerBottom - 2 - kBannerTop));
  QRadialGradient shadow(QPointF(68, 150), 44);
  shadow.setColorAt(0.0, QColor(0, 0, 0, 110));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(QPointF(68, 150), 44, 6);
  p.restore();

  // The body spans x 30–106 and y 30–150. Its shell gradient runs left to right, so the left side
  // reads as lit.
  const QRectF body(30, 30, 76, 120);
  QLinearGradient shell(body.topLeft(), body.topRight());
  shell.setColorAt(0.0, QColor(92, 100, 114));
  shell.setColorAt(0.35, QColor(58, 64, 76));
  shell.setColorAt(1.0, QColor(30, 33, 40));
  p.setBrush(shell);
  p.setPen(QPen(QColor(140, 150, 166), 1.0));
  p.drawRoundedRect(body, 14, 14);
  // Infrared window.
  QLinearGradient dome(0, 24, 0, 38);
  dome.setColorAt(0.0, QColor(200, 40, 40));
  dome.setColorAt(1.0, QColor(70, 6, 10));
  p.setBrush(dome);
  p.setPen(QPen(QColor(30, 10, 10), 1.0));
  // The window spans y 24–36. It is drawn after the body and overlaps the body's top edge at y 30.
  p.drawRoundedRect(QRectF(52, 24, 32, 12), 6, 6);
  p.setBrush(QColor(255, 255, 255, 90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(58, 26, 10, 3));
  // Face plate and display.
  p.setBrush(QColor(44, 49, 58));
  p.drawRoundedRect(QRectF(36, 42, 64, 100), 8, 8);
  // The display spans x 40–96 and y 47–89. The label, the burst and the code line below are placed
  // inside it with absolute coordinates.
  const QRectF lcd(40, 47, 56, 42);
  QLinearGradient glow(0, lcd.top(), 0, lcd.bottom());
  glow.setColorAt(0.0, QColor(190, 230, 246));
  glow.setColorAt(1.0, QColor(120, 186, 216));
  p.setBrush(glow);
  p.setPen(QPen(QColor(16, 24, 32), 1.5));
  p.drawRoundedRect(lcd, 3, 3);
  p.setPen(QColor(14, 40, 64));
  p.setFont(Font(kLatin, 8, true));
  p.drawText(QPointF(44, 57), QStringLiteral("NEC"));
  p.setFont(Font(kLatin, 7));
  p.drawText(QPointF(67, 57), QStringLiteral("38kHz"));
  // A captured burst on the display.
  QPainterPath wave;
  wave.moveTo(44, 71);
  // Each edge adds two points: a run at the current level up to x, then a vertical step. The path
  // therefore toggles between low (y 71) and high (y 63). Starting low at 44, edge 48 rises and
  // edge 56 falls, so the 16 edges give 8 high pulses and the path ends low.
  const int edges[] = {48, 56, 58, 60, 62, 66, 68, 70, 72, 74, 76, 80, 82, 84, 86, 90};
  bool high = false;
  for (int x : edges) {
    wave.lineTo(x, high ? 63 : 71);
    high = !high;
    wave.lineTo(x, high ? 63 : 71);
  }
  wave.lineTo(92, 71);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(14, 40, 64), 1.2));
  p.drawPath(wave);
  p.setFont(Font(kLatin, 7));
  p.drawText(QPointF(44, 84), QStringLiteral("00FF 12ED"));
  // Keys: three function keys, then a round key pad.
  p.setPen(Qt::NoPen);
  // Draws three function keys, 14 wide, at x 42, 61 and 80.
  for (int i = 0; i < 3; ++i) {
    QLinearGradient key(0, 96, 0, 103);
    key.setColorAt(0.0, QColor(150, 158, 170));
    key.setColorAt(1.0, QColor(96, 104, 116));
    p.setBrush(key);
    p.drawRoundedRect(QRectF(42 + 19 * i, 96, 14, 7), 3, 3);
  }
  // Sets the colours of the round key pad, two rows of three. Index i maps to column i % 3 and row
  // i / 3, so the centres are x 50, 68, 86 at y 114 and 128.
  const QColor keyColours[] = {QColor(64, 180, 90),   QColor(120, 128, 140), QColor(230, 140, 40),
                               QColor(120, 128, 140), QColor(120, 128, 140), QColor(120, 128, 140)};
  for (int i = 0; i < 6; ++i) {
    const QPointF c(50 + 18 * (i % 3), 114 + 14 * (i / 3));
    QRadialGradient key(c - QPointF(2, 2), 7);
    key.setColorAt(0.0, keyColours[i].lighter(150));
    key.setColorAt(1.0, keyColours[i].darker(120));
    p.setBrush(key);
    p.drawEllipse(c, 5.5, 5.5);
  }
  p.setPen(QColor(180, 188, 200));
  p.setFont(Font(kLatin, 6, true));
  // The model label is centred across the body's full width, 30–106.
  p.drawText(QRectF(30, 136, 76, 10), Qt::AlignCenter, QStringLiteral("ZI-516"));
  p.restore();
}

void Title(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  TextAt(p, 130, 50, QStringLiteral("红外遥控器检测仪"), Font(kCjk, 27, true), Qt::white);
  const QFont model = Font(kLatin, 38, true);
  TextAt(p, 128, 95, QStringLiteral("ZI-516"), model, QColor(255, 214, 92));
  // The edition on a ribbon beside the model.
  const int left = 130 + QFontMetrics(model).horizontalAdvance(QStringLiteral("ZI-516")) + 10;
  const QFont edition = Font(kCjk, 15, true);
  const QString text = QStringLiteral("2019-专业版");
  // The ribbon is the edition text's width plus 18, giving 9 pixels each side to match the x
  // offset used when the text is drawn below.
  const QRectF ribbon(left, 83, QFontMetrics(edition).horizontalAdvance(text) + 18, 24);
  QLinearGradient g(0, ribbon.top(), 0, ribbon.bottom());
  g.setColorAt(0.0, QColor(250, 160, 50));
  g.setColorAt(1.0, QColor(222, 100, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(ribbon, 5, 5);
  // The edition text is centred on the ribbon's middle row, y 83 + 12 = 95, the same centre the
  // model text uses.
  TextAt(p, int(ribbon.left()) + 9, int(ribbon.center().y()), text, edition, Qt::white);
  TextAt(p, 131, 128, QStringLiteral("管理软件  ·  实时显示遥控码  ·  测试文件  ·  固件升级"), Font(kCjk, 12),
         QColor(196, 224, 248));
  p.restore();
}

enum class Icon { Chat, Mail, Clock, Shop, Globe };

// A small line icon in a round badge, centred on `c`.
void LineIcon(QPainter& p, QPointF c, Icon icon) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(226, 236, 248));
  // The badge has radius 10; every icon glyph below stays within ±6 of the centre.
  p.drawEllipse(c, 10, 10);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const double x = c.x(), y = c.y();
  switch (icon) {
    case Icon::Chat: {
      p.drawRoundedRect(QRectF(x - 6, y - 5, 12, 8), 3, 3);
      QPainterPath tail;
      tail.moveTo(x - 3, y + 3);
      tail.lineTo(x - 4, y + 6);
      tail.lineTo(x, y + 3);
      p.drawPath(tail);
      break;
    }
    case Icon::Mail:
      p.drawRect(QRectF(x - 6, y - 4, 12, 8));
      p.drawPolyline(QList<QPointF>{{x - 6, y - 4}, {x, y + 1}, {x + 6, y - 4}});
      break;
    case Icon::Clock:
      p.drawEllipse(c, 6, 6);
      p.drawPolyline(QList<QPointF>{{x, y - 4}, {x, y}, {x + 3, y + 2}});
      break;
    case Icon::Shop:
      p.drawRect(QRectF(x - 5, y - 2, 10, 8));
      // Draws the upper half of an ellipse (0° to 180°) as the bag's handle, above the 10 × 8
      // body.
      p.drawArc(QRectF(x - 3, y - 6, 6, 8), 0, 180 * 16);
      break;
    case Icon::Globe:
      p.drawEllipse(c, 6, 6);
      p.drawEllipse(QRectF(x - 2.5, y - 6, 5, 12));
      p.drawLine(QPointF(x - 6, y), QPointF(x + 6, y));
      break;
  }
  p.restore();
}

// A rounded button face with a speech bubble and `text`, filling `r`.
void ChatButton(QPainter& p, const QRect& r, const QString& text, const QColor& top, const QColor& bottom) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, r.top(), 0, r.bottom());
  g.setColorAt(0.0, top);
  g.setColorAt(1.0, bottom);
  p.setBrush(g);
  p.setPen(QPen(bottom.darker(130), 1.0));
  // The half-pixel inset puts the 1-pixel outline on pixel centres. A radius of half the height
  // makes both ends fully round.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  // Adds a translucent highlight over the upper half for a glossy face.
  p.drawRoundedRect(QRectF(r.left() + 4, r.top() + 2, r.width() - 8, r.height() / 2.0 - 2), 6, 6);
  // Bubble.
  const double bx = r.left() + 16, by = r.center().y();
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(bx, by - 1), 7, 5.5);
  QPainterPath tail;
  tail.moveTo(bx - 4, by + 2);
  tail.lineTo(bx - 6, by + 7);
  tail.lineTo(bx + 1, by + 3);
  p.drawPath(tail);
  p.setBrush(bottom);
  // Draws three dots at bx − 3.2, bx and bx + 3.2 in the button's darker colour, so they read as
  // holes in the white bubble.
  for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(bx + 3.2 * i, by - 1), 1.1, 1.1);
  // The text starts at left + 28 and is fitted into width − 36, leaving 8 pixels before the right
  // edge. A 110-wide button gives 74 pixels for the text.
  const QFont f = Fitted(Font(kCjk, 14, true), text, r.width() - 36);
  TextAt(p, r.left() + 28, r.center().y() + 1, text, f, Qt::white);
  p.restore();
}

// Underlined link text starting at the value column, fitted into `width`.
void LinkText(QPainter& p, int centreY, const QString& text, int width) {
  const QFont f = Fitted(Font(kLatin, 14), text, width);
  TextAt(p, kValueLeft, centreY, text, f, kLink);
  const QFontMetrics m(f);
  // The baseline is recomputed exactly as TextAt does, so the 1-pixel underline sits 2 rows below
  // the glyphs and is as long as the text in the fitted font.
  const int baseline = centreY + (m.ascent() - m.descent()) / 2;
  p.fillRect(QRect(kValueLeft, baseline + 2, m.horizontalAdvance(text), 1), kLink);
}

void Contacts(QPainter& p, const AboutTexts& texts) {
  // Heading.
  p.fillRect(QRect(20, 170, 4, 18), kAccent);
  TextAt(p, 32, 179, QStringLiteral("联系我们"), Font(kCjk, 16, true), kInk);
  // Draws a thin rule from x 112 to 468, level with the heading's centre.
  p.fillRect(QRect(112, 179, 356, 1), QColor(206, 214, 224));

  // One line per contact; the link values lie in the window's hot zones:
  // chat 142–255 × 200–230, e-mail 142–341 × 232–262, shop 142–260 × 288–317,
  // web site 142–370 × 318–345.
  struct Line {
    int centreY;
    Icon icon;
    const char* label;
  };
  // Each centreY lies inside its zone's row range: 215 in 200–230, 247 in 232–262, 303 in 288–317
  // and 332 in 318–345. The service-hours line at 275 lies in no zone and gets plain text.
  const Line lines[] = {{215, Icon::Chat, "在线咨询"},
                        {247, Icon::Mail, "电子邮箱"},
                        {275, Icon::Clock, "服务时间"},
                        {303, Icon::Shop, "店铺客服"},
                        {332, Icon::Globe, "公司网站"}};
  const QFont label = Font(kCjk, 14);
  for (const Line& l : lines) {
    LineIcon(p, QPointF(44, l.centreY), l.icon);
    // Each label gets a full-width colon appended.
    TextAt(p, 62, l.centreY, QString::fromUtf8(l.label) + QStringLiteral("："), label, kMuted);
  }
  // The chat button spans x 144–254 and y 203–228, inside the chat zone 142–255 × 200–230.
  ChatButton(p, QRect(144, 203, 110, 25), QStringLiteral("点击交谈"), QColor(74, 160, 240),
             QColor(24, 104, 200));
  // The width limit 341 − 145 = 196 stops the address at the e-mail zone's right edge.
  LinkText(p, 247, LinkDisplayText(texts.mailUrl), 341 - kValueLeft);
  TextAt(p, kValueLeft, 275, QStringLiteral("周一至周六 9:00 - 18:00"), Font(kCjk, 14), kInk);
  // The shop button spans x 144–259 and y 291–316, inside the shop zone 142–260 × 288–317.
  ChatButton(p, QRect(144, 291, 115, 25), QStringLiteral("店铺留言"), QColor(252, 150, 60),
             QColor(226, 96, 20));
  // The width limit 370 − 145 = 225 is the web zone's right edge.
  LinkText(p, 332, LinkDisplayText(texts.webUrl), 370 - kValueLeft);
}

// A round seal at the right: works with no driver to install, on every Windows since XP.
void CompatibilityBadge(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The seal, radius 44, spans x 384–472 and y 212–300. The gradient's focus is offset up and
  // left, so the upper-left looks lit.
  const QPointF c(428, 256);
  QRadialGradient g(c - QPointF(12, 14), 62);
  g.setColorAt(0.0, QColor(80, 186, 110));
  g.setColorAt(1.0, QColor(18, 120, 60));
  p.setPen(QPen(QColor(255, 255, 255), 3));
  p.setBrush(g);
  p.drawEllipse(c, 44, 44);
  p.setPen(QPen(QColor(255, 255, 255, 170), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 38, 38);
  // A USB trident.
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The symbol is centred 18 pixels above the seal's centre, clear of the two text lines.
  const double x = c.x(), y = c.y() - 18;
  p.drawLine(QPointF(x - 10, y), QPointF(x + 9, y));
  p.drawPolyline(QList<QPointF>{{x - 4, y}, {x - 1, y - 5}, {x + 4, y - 5}});
  p.drawPolyline(QList<QPointF>{{x - 2, y}, {x + 1, y + 5}, {x + 5, y + 5}});
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(x - 11, y), 2.2, 2.2);
  p.drawPolygon(QPolygonF{{x + 9, y - 3}, {x + 14, y}, {x + 9, y + 3}});
  p.drawRect(QRectF(x + 3.5, y - 6.5, 3, 3));
  p.drawEllipse(QPointF(x + 6, y + 5), 1.8, 1.8);
  p.setPen(Qt::white);
  p.setFont(Font(kCjk, 15, true));
  p.drawText(QRectF(c.x() - 40, c.y() - 6, 80, 18), Qt::AlignCenter, QStringLiteral("免驱动"));
  p.setFont(Font(kCjk, 11));
  p.drawText(QRectF(c.x() - 40, c.y() + 12, 80, 14), Qt::AlignCenter, QStringLiteral("即插即用"));
  p.setPen(kMuted);
  p.setFont(Font(kLatin, 10));
  // The two caption lines sit below the seal, at c.y + 50 and c.y + 64 (rows 306–334).
  p.drawText(QRectF(c.x() - 50, c.y() + 50, 100, 14), Qt::AlignCenter, QStringLiteral("USB 2.0 HID"));
  p.drawText(QRectF(c.x() - 50, c.y() + 64, 100, 14), Qt::AlignCenter, QStringLiteral("Windows XP/7/8/10"));
  p.restore();
}

void Footer(QPainter& p, const AboutTexts& texts) {
  // The footer covers rows 372–457, the picture's bottom 86 rows.
  const QRect r(0, kFooterTop, kPictureWidth, kPictureHeight - kFooterTop);
  QLinearGradient g(0, r.top(), 0, r.bottom());
  g.setColorAt(0.0, QColor(236, 239, 243));
  g.setColorAt(1.0, QColor(222, 226, 232));
  p.fillRect(r, g);
  p.fillRect(QRect(0, kFooterTop, kPictureWidth, 1), QColor(196, 202, 212));
  p.setRenderHint(QPainter::TextAntialiasing);
  const QString first = QStringLiteral("© 2019  ") + texts.maker + QStringLiteral("  版权所有");
  const QString second = QStringLiteral("地址：") + texts.address;
  // Both lines are fitted into 449 pixels (489 − 40), the width of their centred rectangles. A
  // long maker name or address shrinks, but never below 9 pixels.
  const QFont f1 = Fitted(Font(kCjk, 13, true), first, kPictureWidth - 40);
  const QFont f2 = Fitted(Font(kCjk, 12), second, kPictureWidth - 40);
  p.setFont(f1);
  p.setPen(kInk);
  p.drawText(QRect(20, 388, kPictureWidth - 40, 22), Qt::AlignCenter, first);
  p.setFont(f2);
  p.setPen(kMuted);
  p.drawText(QRect(20, 414, kPictureWidth - 40, 22), Qt::AlignCenter, second);
}

}  // namespace

QString LinkDisplayText(const QString& url) {
  const QUrl u(url);
  QString text;
  if (u.scheme() == QLatin1String("mailto")) {
    text = u.path();
  } else if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) {
    text = u.host() + u.path();
  } else {
    text = url;
  }
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

QImage AboutPicture(const AboutTexts& texts) {
  // RGB32 has no alpha, so everything drawn is opaque. The order matters: Banner before Instrument
  // and Title, which paint over it, and Footer last.
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), kBlank);
  QLinearGradient body(0, kBannerBottom, 0, kFooterTop);
  body.setColorAt(0.0, QColor(252, 253, 254));
  body.setColorAt(1.0, QColor(242, 245, 248));
  p.fillRect(QRect(0, kBannerBottom, kPictureWidth, kFooterTop - kBannerBottom), body);
  Banner(p);
  Instrument(p);
  Title(p);
  Contacts(p, texts);
  CompatibilityBadge(p);
  Footer(p, texts);
  return image;
}

}  // namespace zi516::art
