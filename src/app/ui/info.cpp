#include "app/ui/info.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>

#include "app/shell/mother.h"
#include "app/ui/fonts.h"
#include "core/device/framing.h"

namespace zi516 {

TfmInfo* fmInfo = nullptr;

TCarrierWaveBox::TCarrierWaveBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // Draw fills every pixel
}

void TCarrierWaveBox::SetSamples(std::vector<uint16_t> samples) {
  samples_ = std::move(samples);
  update();
}

int32_t TCarrierWaveBox::SampleRow(uint16_t sample, int32_t height) {
  return height - 1 - (int32_t{sample} * height) / 4095;
}

void TCarrierWaveBox::Draw(QPainter& painter, QSize size, std::span<const uint16_t> samples) {
  painter.save();
  painter.setClipRect(QRect(QPoint(0, 0), size));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  if (!samples.empty()) {
    // One pixel per sample; the first segment comes from the box's top-left corner.
    // Columns past the box's width are clipped, so they need no points.
    const size_t visible = std::min(samples.size(), size_t(std::max(size.width(), 0)) + 1);
    QList<QPoint> points;
    points.reserve(qsizetype(visible) + 1);
    points.append(QPoint(0, 0));
    for (size_t i = 0; i < visible; ++i) points.append(QPoint(int(i), SampleRow(samples[i], size.height())));
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPolyline(points.constData(), int(points.size()));
  }
  painter.restore();
}

void TCarrierWaveBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Draw(p, size(), samples_);
}

TfmInfo::TfmInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("fmInfo"));
  setWindowTitle("fmInfo");
  // The frame is added once the window system shows the window (FitOuterSize).
  setGeometry(kDesignedFrame);
  setFont(DesignFont(QString::fromLatin1(kMsSansSerif), 11));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(16, 16, 545, 337);
  Memo1->setAcceptRichText(false);
  Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  cbTransmitWave = new QCheckBox(QStringLiteral("接收波形数据"), this);
  cbTransmitWave->setObjectName("cbTransmitWave");
  cbTransmitWave->setGeometry(16, 372, 145, 17);
  connect(cbTransmitWave, &QCheckBox::clicked, this, &TfmInfo::cbTransmitWaveClick);

  pbCarrierWave = new TCarrierWaveBox(this);
  pbCarrierWave->setObjectName("pbCarrierWave");
  pbCarrierWave->setGeometry(16, 400, 1833, 137);
}

QRect TfmInfo::KeepInside(QRect frame, QRect available) {
  frame.setWidth(std::min(frame.width(), available.width()));
  frame.setHeight(std::min(frame.height(), available.height()));
  frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
  return frame;
}

QRect TfmInfo::DesignedFrameOnScreen() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? KeepInside(kDesignedFrame, s->availableGeometry()) : kDesignedFrame;
}

void TfmInfo::FitOuterSize() {
  // Qt sizes the client area; take the frame the window system adds off the outer size.
  const QSize frame = frameGeometry().size() - geometry().size();
  resize(DesignedFrameOnScreen().size() - frame);
}

void TfmInfo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous() && !placed_) {
    placed_ = true;
    FitOuterSize();
    move(DesignedFrameOnScreen().topLeft());
    // The window manager frames the window after it is mapped (keeping the frame where it
    // was asked to be); fit the size again when it is first exposed, once the frame is known.
    if (QWindow* w = windowHandle()) w->installEventFilter(this);
  }
}

bool TfmInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    watched->removeEventFilter(this);
    FitOuterSize();
    windowHandle()->setFramePosition(DesignedFrameOnScreen().topLeft());
  }
  return QWidget::eventFilter(watched, event);
}

void TfmInfo::PlotCarrierWave(std::span<const uint8_t> payload) {
  std::vector<uint16_t> samples(payload.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(payload[2 * i] | payload[2 * i + 1] << 8);
  pbCarrierWave->SetSamples(std::move(samples));
}

void TfmInfo::cbTransmitWaveClick() {
  const uint8_t on = cbTransmitWave->isChecked() ? 1 : 0;
  if (fmMother != nullptr) fmMother->SendDeviceMessageOrWarn(MessageType::kWaveformSwitch, &on, 1);
}

void TfmInfo::LayOutMemo() const {
  // A window that was never shown has had no resize yet, so the document does not know
  // the width it wraps at; give it the viewport's width before counting lines.
  QTextDocument* doc = Memo1->document();
  const qreal width = Memo1->contentsRect().width();
  if (doc->textWidth() != width) doc->setTextWidth(width);
  doc->documentLayout()->documentSize();  // forces the layout of every block
}

int TfmInfo::MemoDisplayLines() const {
  // An empty memo is one empty block, which holds no line yet.
  if (Memo1->document()->isEmpty()) return 0;
  LayOutMemo();
  int lines = 0;
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
    lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
  return lines;
}

void TfmInfo::AppendLogLine(const QString& line) {
  if (MemoDisplayLines() > kMaxMemoLines) {
    QTextDocument* doc = Memo1->document();
    const QTextBlock first = doc->begin();
    QTextCursor c(doc);
    c.setPosition(first.position());
    const QTextLayout* layout = first.layout();
    if (layout && layout->lineCount() > 1) {
      // A wrapped line: only its first display line goes.
      c.setPosition(first.position() + layout->lineAt(0).textLength(), QTextCursor::KeepAnchor);
    } else {
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
  }
  QTextCursor end(Memo1->document());
  end.movePosition(QTextCursor::End);
  if (!Memo1->document()->isEmpty()) end.insertBlock();
  end.insertText(line);
}

}  // namespace zi516
