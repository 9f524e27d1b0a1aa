#include "app/ui/newabout.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace zi516 {

TfmAbout* fmAbout = nullptr;

namespace {
const QColor kBackground(232, 232, 232);  // 0xE8E8E8
}

TfmAbout::TfmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("fmAbout"));
  setFixedSize(kOuterWidth, kOuterHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  setAutoFillBackground(true);
}

void TfmAbout::showEvent(QShowEvent* event) {
  // Centred on the screen each time it comes up (splash and about box alike).
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

void TfmAbout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  // The picture with the maker's details comes later; until then the title, centred.
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("红外遥控器检测仪(ZI-516)管理软件2019-专业版"));
  // 1-pixel black frame around the whole window.
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zi516
