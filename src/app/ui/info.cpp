/*
 * Implements the diagnostic window and its carrier-waveform box. TCarrierWaveBox keeps the
 * samples, their measurement and a WaveView, and sends every view change (new samples, resize,
 * wheel, drag, double click, a new home view) through SetView, which clamps scale and first sample
 * before any repaint. Paint draws through the static Draw and then adds labels; Picture reuses
 * Paint without the pointer readout, for the clipboard. TfmInfo builds the memo, check box and
 * plot at their designed rectangles, re-lays them out through LayOut on each resize, and places
 * itself once on its first show. It also decodes waveform payloads into samples and trims the
 * memo's oldest display line.
 */
#include "app/ui/info.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/shell/application.h"
#include "app/shell/mother.h"
#include "app/shell/screen_area.h"
#include "app/testfiles/transfer_texts.h"
#include "app/ui/fonts.h"
#include "app/ui/menu_painter.h"
#include "core/device/framing.h"
#include "core/io/atomic_file.h"
#include "app/shell/core_path.h"

namespace zi516 {

TfmInfo* fmInfo = nullptr;

// Rounds to the nearest sample, halves away from zero: first 10, scale 2, x 5 gives 12.5, which
// becomes sample 13.
long long WaveView::SampleAt(int x) const { return std::llround(first + x / scale); }

TCarrierWaveBox::TCarrierWaveBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // Draw fills every pixel
  setMouseTracking(true);                 // the readout follows the pointer
  csvDialog_.filter = QStringLiteral("CSV Files(*.CSV)|*.CSV|All Files(*.*)|*.*");
  csvDialog_.defaultExt = QStringLiteral(".CSV");
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("waveMenu"));
  actCopyImage = menu_->addAction(QString::fromUtf8("复制图像"), this, &TCarrierWaveBox::CopyImage);
  actExportCsv = menu_->addAction(QString::fromUtf8("导出CSV..."), this, &TCarrierWaveBox::ExportCsv);
  MenuPainter::Install(menu_);
}

void TCarrierWaveBox::SetSamples(std::vector<uint16_t> samples) {
  samples_ = std::move(samples);
  // Measured before SetView, which then clamps the first sample against the new length; 5000
  // samples after 6000 can pull the view back.
  measurement_ = MeasureCarrier(samples_);
  SetView(view_);  // a shorter waveform may not reach as far
  update();
}

void TCarrierWaveBox::SetSampleRate(double hz) {
  // A negative, NaN or infinite rate becomes 0, the unknown rate.
  sampleRateHz_ = hz > 0 && std::isfinite(hz) ? hz : 0;
  update();
}

double TCarrierWaveBox::MinScale() const {
  const double n = double(samples_.size());
  // With 5000 samples in an 1833-pixel box this is 1833 / 5000 ≈ 0.367. With no samples it is 1,
  // or the home scale if that is less.
  return std::min(home_.scale, n > 0 ? std::min(1.0, width() / n) : 1.0);
}

void TCarrierWaveBox::SetHomeView(WaveView home) {
  // Compared before the assignment; afterwards home_ already holds the new view.
  const bool atHome = view_ == home_;
  home_ = home;
  if (atHome) SetView(home_);
}

void TCarrierWaveBox::SetView(WaveView view) {
  const double minScale = MinScale();
  // Written as a negated comparison because any comparison with NaN is false, so a NaN scale also
  // becomes the least scale.
  if (!(view.scale >= minScale)) view.scale = minScale;  // NaN included
  view.scale = std::min(view.scale, kMaxScale);
  // Zooming in and out again comes back to the designed view, rounding errors aside.
  if (std::abs(view.scale - 1) < 1e-9) view.scale = 1;
  if (std::abs(view.first - std::round(view.first)) < 1e-6) view.first = std::round(view.first);
  // The scale is clamped first because the last first sample depends on it: 5000 samples in 1833
  // pixels at scale 1 give 3167, and a box that holds all samples gives 0.
  const double lastFirst = std::max(0.0, double(samples_.size()) - width() / view.scale);
  view.first = std::isfinite(view.first) ? std::clamp(view.first, 0.0, lastFirst) : 0.0;
  // Repaints only when the clamped view differs, so a resize or SetSamples that leaves the view as
  // it was paints nothing extra.
  if (view != view_) {
    view_ = view;
    update();
  }
}

void TCarrierWaveBox::ZoomAt(int x, double factor) {
  // The sample under `x` stays under it: first 100, scale 1, x 200, factor 2 gives under 300, new
  // scale 2 and first 300 − 100 = 200. SetView may still move it near the samples' ends.
  const double under = view_.first + x / view_.scale;
  WaveView v;
  v.scale = std::clamp(view_.scale * factor, MinScale(), kMaxScale);
  v.first = under - x / v.scale;
  SetView(v);
}

int32_t TCarrierWaveBox::SampleRow(uint16_t sample, int32_t height) {
  // Box 137 high: sample 0 gives row 136, 2048 gives 2048 × 137 / 4095 = 68 and row 68, and 4095
  // gives row −1.
  return height - 1 - (int32_t{sample} * height) / 4095;
}

void TCarrierWaveBox::Draw(QPainter& painter, QSize size, std::span<const uint16_t> samples,
                           const WaveView& view) {
  // Saved and restored, so Paint's labels start from the caller's pen and clip, not Draw's.
  painter.save();
  painter.setClipRect(QRect(QPoint(0, 0), size));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  if (!samples.empty()) {
    // Only the samples in the box and one on either side are joined; the rest would be
    // clipped. The designed view's first segment comes from the box's top-left corner.
    const long long n = static_cast<long long>(samples.size());
    // Designed view in an 1833-pixel box: from = clamp(−1) = 0 and to = 1833 + 1 = 1834, both
    // clamped to the last sample.
    const long long from = std::clamp<long long>(std::llround(std::floor(view.first)) - 1, 0, n - 1);
    const long long to = std::clamp<long long>(
        std::llround(std::ceil(view.first + std::max(size.width(), 0) / view.scale)) + 1, 0, n - 1);
    QList<QPoint> points;
    points.reserve(qsizetype(to - from) + 2);
    // Only a view at sample 0 that is not zoomed in gets the extra corner point.
    if (view.first == 0 && view.scale <= 1) points.append(QPoint(0, 0));
    for (long long i = from; i <= to; ++i)
      points.append(QPoint(int(std::lround((double(i) - view.first) * view.scale)),
                           SampleRow(samples[size_t(i)], size.height())));
    painter.setPen(QPen(Qt::red, 1));
    painter.drawPolyline(points.constData(), int(points.size()));
  }
  painter.restore();
}

namespace {

QString Decimal(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString RateText(double hz) {
  if (hz >= 1e6) return QString::number(hz / 1e6, 'g', 6) + QStringLiteral(" MHz");
  if (hz >= 1e3) return QString::number(hz / 1e3, 'g', 6) + QStringLiteral(" kHz");
  return QString::number(hz, 'g', 6) + QStringLiteral(" Hz");
}

// A text in a small white box with a grey frame, its top-left corner at `at`, moved as
// needed to stay inside `bounds`.
void DrawLabel(QPainter& p, QPoint at, const QString& text, const QRect& bounds) {
  const QFontMetrics m(p.font());
  QRect box(at, QSize(m.horizontalAdvance(text) + 8, m.height() + 4));
  // min before max: a label wider than the bounds keeps its left edge on the bounds' left. At
  // inner.right() it moves left by its own width, into the top-right corner.
  box.moveLeft(std::max(bounds.left(), std::min(box.left(), bounds.right() + 1 - box.width())));
  box.moveTop(std::max(bounds.top(), std::min(box.top(), bounds.bottom() + 1 - box.height())));
  p.fillRect(box, QColor(255, 255, 255, 230));
  p.setPen(QColor(160, 160, 160));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

QString TCarrierWaveBox::MeasurementText(const CarrierMeasurement& m, double rateHz) {
  if (!m.valid) return {};
  const QString duty = QString::fromUtf8("占空比 %1%").arg(Decimal(m.dutyCycle * 100, 1));
  if (rateHz > 0) {
    // Period 26.32 samples at 1 MHz gives 26.32 µs and 1e6 / 26.32 / 1e3 ≈ 37.99 kHz.
    const double periodUs = m.periodSamples * 1e6 / rateHz;
    return QString::fromUtf8("载波 %1 kHz  周期 %2 µs  %3  (采样率 %4)")
        .arg(Decimal(rateHz / m.periodSamples / 1e3, 2), Decimal(periodUs, 2), duty, RateText(rateHz));
  }
  return QString::fromUtf8("载波周期 %1 个采样  %2  (采样率未知)").arg(Decimal(m.periodSamples, 2), duty);
}

QString TCarrierWaveBox::ReadoutText(size_t index, uint16_t value, double rateHz) {
  QString text = QString::fromUtf8("#%1  值 %2").arg(index).arg(value);
  if (rateHz > 0)
    text += QString::fromUtf8("  %1 µs").arg(QString::number(double(index) * 1e6 / rateHz, 'g', 10));
  return text;
}

QByteArray TCarrierWaveBox::CsvText(std::span<const uint16_t> samples, double rateHz) {
  const bool timed = rateHz > 0;
  QByteArray csv = timed ? "index,value,time_us\r\n" : "index,value\r\n";
  // About 20 bytes a row, so the array seldom grows while filling.
  csv.reserve(qsizetype(samples.size()) * 20);
  for (size_t i = 0; i < samples.size(); ++i) {
    csv += QByteArray::number(qulonglong(i)) + ',' + QByteArray::number(samples[i]);
    // 12 significant digits keep the time exact for any index below 10^12 at a whole-megahertz
    // rate.
    if (timed) csv += ',' + QByteArray::number(double(i) * 1e6 / rateHz, 'g', 12);
    csv += "\r\n";
  }
  return csv;
}

void TCarrierWaveBox::Paint(QPainter& p, bool withReadout) const {
  Draw(p, size(), samples_, view_);
  // Inset by 2 pixels, so labels stay off the box's edge.
  const QRect inner = rect().adjusted(2, 2, -2, -2);
  if (const QString text = MeasurementText(measurement_, sampleRateHz_); !text.isEmpty()) {
    DrawLabel(p, QPoint(inner.right(), inner.top()), text, inner);  // pushed into the top-right corner
  }
  if (withReadout && pointer_ && !samples_.empty()) {
    const long long i = view_.SampleAt(pointer_->x());
    // SampleAt is not clamped: a pointer right of the last sample, or left of sample 0, shows no
    // readout.
    if (i >= 0 && i < static_cast<long long>(samples_.size())) {
      const uint16_t value = samples_[size_t(i)];
      // The line and dot stand at the sample's column, not the pointer's, so the cursor snaps to
      // samples.
      const int x = int(std::lround((double(i) - view_.first) * view_.scale));
      p.setPen(QPen(QColor(0, 0, 0, 90), 1, Qt::DotLine));
      p.drawLine(x, 0, x, height() - 1);
      p.fillRect(QRect(x - 2, SampleRow(value, height()) - 2, 5, 5), Qt::black);
      DrawLabel(p, *pointer_ + QPoint(12, 12), ReadoutText(size_t(i), value, sampleRateHz_), inner);
    }
  }
}

void TCarrierWaveBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p, true);
}

QImage TCarrierWaveBox::Picture() const {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  // A painter on an image starts with the default font; the box's font makes the labels match the
  // screen.
  p.setFont(font());
  Paint(p, false);
  return image;
}

void TCarrierWaveBox::CopyImage() { QApplication::clipboard()->setImage(Picture()); }

void TCarrierWaveBox::ExportCsv() {
  if (samples_.empty()) return;
  // Taken before the dialog: its event loop lets the next waveform replace this one.
  const QByteArray csv = CsvText(samples_, sampleRateHz_);
  const QString path = Dialogs::SaveFile(this, csvDialog_);
  if (path.isEmpty()) return;
  // The span points into csv, which lives until the write returns.
  const auto* bytes = reinterpret_cast<const uint8_t*>(csv.constData());
  if (!WriteFileAtomically(CorePath(path), std::span(bytes, size_t(csv.size()))))
    ShowException(TransferTexts::CannotWrite(path));
}

void TCarrierWaveBox::wheelEvent(QWheelEvent* event) {
  // One notch (120) zooms by 1.25; touch pads send smaller steps.
  const double notches = event->angleDelta().y() / 120.0;
  // A horizontal scroll gives 0 notches and is ignored; −120 gives 1.25^−1 = 0.8.
  if (notches != 0) ZoomAt(int(event->position().x()), std::pow(1.25, notches));
  event->accept();
}

void TCarrierWaveBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_ = event->position().toPoint();
    // The view's first sample at the press, so each move pans from the press point and clamping at
    // an end does not build up an offset.
    dragFirst_ = view_.first;
    setCursor(Qt::ClosedHandCursor);
  }
  QWidget::mousePressEvent(event);
}

void TCarrierWaveBox::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  if (dragFrom_) {
    // Dragging 50 pixels right at scale 2 moves the first sample 25 back.
    SetView({dragFirst_ - (pointer_->x() - dragFrom_->x()) / view_.scale, view_.scale});
  }
  // Repaints on every move, drag or not, so the readout follows the pointer.
  update();
}

void TCarrierWaveBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragFrom_) {
    dragFrom_.reset();
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

void TCarrierWaveBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetView(home_);
}

void TCarrierWaveBox::leaveEvent(QEvent* event) {
  pointer_.reset();
  update();
  QWidget::leaveEvent(event);
}

void TCarrierWaveBox::contextMenuEvent(QContextMenuEvent* event) {
  // Both actions are enabled only when there are samples to copy or export.
  actCopyImage->setEnabled(!samples_.empty());
  actExportCsv->setEnabled(!samples_.empty());
  menu_->popup(event->globalPos());
}

void TCarrierWaveBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The least scale and the last first sample both depend on the width, so the view is clamped
  // again.
  SetView(view_);
}

// Qt::Window makes this a top-level window even with a parent.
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
  Memo1->setGeometry(kDesignedMemo);
  Memo1->setAcceptRichText(false);
  // Log lines mix Chinese and Latin: one face for both, so a line does not change face (and
  // weight) halfway; 12 pixels, the least at which Chinese characters stay legible.
  Memo1->setFont(MixedTextFont(kMemoFontPixels));
  Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  cbTransmitWave = new QCheckBox(QStringLiteral("接收波形数据"), this);
  cbTransmitWave->setObjectName("cbTransmitWave");
  cbTransmitWave->setGeometry(kDesignedCheck);
  connect(cbTransmitWave, &QCheckBox::clicked, this, &TfmInfo::cbTransmitWaveClick);

  pbCarrierWave = new TCarrierWaveBox(this);
  pbCarrierWave->setObjectName("pbCarrierWave");
  pbCarrierWave->setGeometry(kDesignedPlot);
  // The rate is read from the settings once, when the window is built.
  pbCarrierWave->SetSampleRate(SampleRateSetting());
}

double TfmInfo::SampleRateSetting() {
  const QSettings settings(QSettings::UserScope, QString::fromLatin1(kApplicationTitle),
                           QString::fromLatin1(kApplicationTitle));
  bool ok = false;
  const double hz = settings.value(QString::fromLatin1(kSampleRateKey), kDefaultSampleRateHz).toDouble(&ok);
  return ok && hz > 0 && std::isfinite(hz) ? hz : 0;
}

QRect TfmInfo::KeepInside(QRect frame, QRect available) { return zi516::KeepInside(frame, available); }

QRect TfmInfo::DesignedFrameOnScreen() const {
  const QRect area = AvailableArea(this);
  // An empty area means nothing to fit into; the designed frame is used as it stands.
  return area.isEmpty() ? kDesignedFrame : KeepInside(kDesignedFrame, area);
}

// Example: designed client 1872 × 573, client 1700 × 500. lackW is 172 and lackH 73; the memo
// shrinks 73 to 264 high and its width is clamp(1668, 120, 545) = 545. The check box and plot move
// up 73, and the plot becomes 1661 wide and stays 137 high.
TfmInfo::Layout TfmInfo::LayOut(QSize client, QSize designedClient) {
  const int lackW = std::max(0, designedClient.width() - client.width());
  const int lackH = std::max(0, designedClient.height() - client.height());
  // The memo gives up at most 337 − 60 = 277 pixels; only the rest comes off the plot's height.
  const int memoShrink = std::min(lackH, kDesignedMemo.height() - kMinMemoHeight);
  Layout l{kDesignedMemo, kDesignedCheck, kDesignedPlot};
  // The memo keeps its designed left and right margins as far as it can.
  l.memo.setWidth(std::clamp(client.width() - 2 * kDesignedMemo.left(), kMinMemoWidth, kDesignedMemo.width()));
  l.memo.setHeight(kDesignedMemo.height() - memoShrink);
  l.check.translate(0, -memoShrink);
  l.plot.translate(0, -memoShrink);
  l.plot.setWidth(std::max(kMinPlotWidth, kDesignedPlot.width() - lackW));
  l.plot.setHeight(std::max(kMinPlotHeight, kDesignedPlot.height() - (lackH - memoShrink)));
  return l;
}

void TfmInfo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The constructor's setGeometry can resize before the children exist; the plot is built last, so
  // its presence means all three are.
  if (pbCarrierWave == nullptr) return;  // not yet built
  const Layout l = LayOut(size(), kDesignedFrame.size() - FrameAround(this));
  Memo1->setGeometry(l.memo);
  cbTransmitWave->setGeometry(l.check);
  pbCarrierWave->setGeometry(l.plot);
  // A narrower plot shows the samples the designed one shows, drawn closer together.
  pbCarrierWave->SetHomeView({0, std::min(1.0, double(l.plot.width()) / kDesignedPlot.width())});
}

void TfmInfo::FitOuterSize() {
  // Qt sizes the client area; take the frame the window system adds off the outer size.
  const QRect outer = DesignedFrameOnScreen();
  resize(outer.size() - FrameAround(this));
  move(outer.topLeft());
}

void TfmInfo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows sent by the window system, such as a restore, are skipped; placed_ places the window
  // only on its first show by the program.
  if (!event->spontaneous() && !placed_) {
    placed_ = true;
    FitOuterSize();
    // The window manager frames the window after it is mapped: fit again once the frame is known.
    if (FrameAround(this).isNull()) WatchForTheFrame(this, [this] { FitOuterSize(); });
  }
}

void TfmInfo::PlotCarrierWave(std::span<const uint8_t> payload) {
  std::vector<uint16_t> samples(payload.size() / 2);
  // Low byte first: bytes 0x00, 0x08 give 0x0800 = 2048. Halving the size drops an odd last byte.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(payload[2 * i] | payload[2 * i + 1] << 8);
  pbCarrierWave->SetSamples(std::move(samples));
}

void TfmInfo::cbTransmitWaveClick() {
  const uint8_t on = cbTransmitWave->isChecked() ? 1 : 0;
  // With no main window nothing is sent, yet the box keeps its new state.
  if (fmMother != nullptr) fmMother->SendDeviceMessageOrWarn(MessageType::kWaveformSwitch, &on, 1);
}

void TfmInfo::LayOutMemo() const {
  // A window that was never shown has had no resize yet, so the document does not know
  // the width it wraps at; give it the viewport's width before counting lines.
  QTextDocument* doc = Memo1->document();
  const qreal width = Memo1->contentsRect().width();
  // Set only on a change, so an unchanged width does not discard the layout.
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
  // Counted before the new line goes in, so at most one display line is removed per call.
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
      // Selecting up to the next block's start takes the block separator too, so the next block
      // becomes the first.
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
  }
  QTextCursor end(Memo1->document());
  end.movePosition(QTextCursor::End);
  // The first line goes into the empty block itself, so the memo does not start with a blank line.
  if (!Memo1->document()->isEmpty()) end.insertBlock();
  end.insertText(line);
}

}  // namespace zi516
