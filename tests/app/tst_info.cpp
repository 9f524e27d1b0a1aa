// The information window: its layout, the carrier-waveform plot (pixels on rendered
// images), the waveform switch against the simulated instrument, the plot surviving
// repaints, and the wave box's measurement, readout, zoom, pan, copy and export.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QtTest>
#include <cmath>
#include <memory>
#include <vector>

#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "app/ui/menu_painter.h"
#include "core/device/framing.h"
#include "core/sim/sim_backend.h"
#include "support/program_scratch.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

// The designed size of the carrier-wave box, the same one controlsAsDesigned expects for
// pbCarrierWave at (16, 400); the plot tests render at this size unless told otherwise.
constexpr int kBoxWidth = 1833;
constexpr int kBoxHeight = 137;
// The plot's line colour and background as read back from RGB32 images, where pixel() returns
// opaque qRgb values, so plain equality works.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Paints the waveform through the static Draw on a fresh image, with no view given; grabbed
// widgets are converted to Format_RGB32 before they are compared with it.
QImage Render(const std::vector<uint16_t>& samples, QSize size = {kBoxWidth, kBoxHeight}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);  // anything the plot leaves undrawn shows up
  QPainter p(&image);
  TCarrierWaveBox::Draw(p, size, samples);
  return image;
}

// The red pixels, row by row.
QList<QPoint> RedPixels(const QImage& image) {
  // Scans y outside x, so the list comes out in row-major order, the same (y, x) order FlatLine
  // sorts into; QCOMPARE on the two lists then checks both the pixel set and nothing extra.
  QList<QPoint> red;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == kRed) red.append(QPoint(x, y));
  return red;
}

// Fails on the first pixel that is neither pure red nor pure white: black left over from Render's
// fill (background not painted) or any blended edge pixel would show up here.
bool OnlyRedAndWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != kRed && image.pixel(x, y) != kWhite) return false;
  return true;
}

// The red pixels of a line along `row` over the whole box, after the vertical segment
// from the top-left corner down to it.
QList<QPoint> FlatLine(int row) {
  // Column 0 gets rows 0 to row-1 only, so (0, row) is added once, by the second loop; for row 0
  // the first loop adds nothing. Example: row 68 gives 68 + 1833 points.
  QList<QPoint> red;
  for (int y = 0; y < row; ++y) red.append(QPoint(0, y));
  for (int x = 0; x < kBoxWidth; ++x) red.append(QPoint(x, row));
  std::sort(red.begin(), red.end(),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  return red;
}

// A square carrier of `period` samples, high for half of each, at 200 and 3800.
std::vector<uint16_t> SquareWave(size_t n, int period) {
  std::vector<uint16_t> samples(n);
  // Integer half: period 25 gives 12 high and 13 low samples, period 26 gives 13 and 13; each
  // period starts high.
  for (size_t i = 0; i < n; ++i) samples[i] = (i % period) < size_t(period / 2) ? 3800 : 200;
  return samples;
}

// Two bytes per sample, low byte first: 2048 (0x0800) becomes 0x00, 0x08, the layout
// aShortWaveformDrawsWhatItHolds feeds to PlotCarrierWave.
std::vector<uint8_t> WaveformPayload(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (uint16_t s : samples) {
    bytes.push_back(uint8_t(s));
    bytes.push_back(uint8_t(s >> 8));
  }
  return bytes;
}

}  // namespace

// Cases that need the global windows create fmInfo with new and may point fmMother at a TfmMother
// living on their own stack, so cleanup has to undo both before the next case runs.
class TestInfo : public QObject {
  Q_OBJECT
 private slots:
  // A scratch that cannot be entered fails the case before any window is built.
  void init() { QVERIFY(scratch_.Enter()); }
  void cleanup() {
    // Cases that never created fmInfo leave it null, and deleting null does nothing.
    delete fmInfo;
    fmInfo = nullptr;
    // The TfmMother it pointed at was a local of the finished case; leaving the pointer would let
    // the next case reach a destroyed object.
    fmMother = nullptr;
  }

  void controlsAsDesigned() {
    TfmInfo info;
    QCOMPARE(info.windowTitle(), QStringLiteral("fmInfo"));
    QVERIFY(!info.isVisible());
    QCOMPARE(info.Memo1->geometry(), QRect(16, 16, 545, 337));
    QVERIFY(!info.Memo1->isReadOnly());
    QCOMPARE(info.Memo1->lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(info.cbTransmitWave->geometry(), QRect(16, 372, 145, 17));
    QCOMPARE(info.cbTransmitWave->text(), QStringLiteral("接收波形数据"));
    QVERIFY(!info.cbTransmitWave->isChecked());
    QCOMPARE(info.pbCarrierWave->geometry(), QRect(16, 400, kBoxWidth, kBoxHeight));
    QVERIFY(info.pbCarrierWave->Samples().empty());
  }

  // The rows pin the designed frame to (229, 335, 1872, 573), since "fits exactly" keeps it
  // unchanged in an area of just that rect. The size is cut to the area, then the frame moves as
  // little as needed: at 1920 wide it moves left to 1920 - 1872 = 48; at 768 high it moves up to
  // 768 - 573 = 195; an area starting at (300, 400) pushes it right and down to that corner.
  void keptInsideTheAvailableArea_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect designed = TfmInfo::kDesignedFrame;
    QTest::newRow("fits") << QRect(0, 0, 2560, 1440) << designed;
    QTest::newRow("fits exactly") << QRect(229, 335, 1872, 573) << designed;
    QTest::newRow("too narrow") << QRect(0, 0, 1920, 1080) << QRect(48, 335, 1872, 573);
    QTest::newRow("small screen") << QRect(0, 0, 1024, 768) << QRect(0, 195, 1024, 573);
    QTest::newRow("tiny screen") << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500);
    QTest::newRow("panel on the left and top") << QRect(300, 400, 2000, 1000) << QRect(300, 400, 1872, 573);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(1920, 335, 1280, 573);
  }
  void keptInsideTheAvailableArea() {
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(TfmInfo::KeepInside(TfmInfo::kDesignedFrame, available), expected);
  }

  // designedClient is the client size the layout was designed for; only a shortfall against it
  // shrinks or moves controls, so "larger" stays as designed. Example, "lower only": 534 - 500 =
  // 34, so the memo loses 34 pixels of height and the check and plot move up 34 (plot top 400 to
  // 366).
  void controlsFitTheClientArea_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("designedClient");
    QTest::addColumn<QRect>("memo");
    QTest::addColumn<QRect>("check");
    QTest::addColumn<QRect>("plot");
    const QRect memo = TfmInfo::kDesignedMemo, check = TfmInfo::kDesignedCheck, plot = TfmInfo::kDesignedPlot;
    // For the two low rows below: the memo does not go under 60 pixels high, so the check rises
    // only 337 - 60 = 277 and the plot top goes from 400 to 123, though the client lost 334.
    const QSize designed(1856, 534);  // 1872 × 573 less a Windows frame
    QTest::newRow("as designed") << designed << designed << memo << check << plot;
    QTest::newRow("larger: still as designed") << QSize(2400, 900) << designed << memo << check << plot;
    QTest::newRow("no frame yet") << QSize(1872, 573) << QSize(1872, 573) << memo << check << plot;
    // QT_SCALE_FACTOR=2 on 1280 × 1024: 640 × 512, less a 2-pixel border and a 24-pixel title.
    QTest::newRow("640 x 512 screen") << QSize(636, 486) << QSize(1868, 547) << memo.adjusted(0, 0, 0, -61)
                                      << check.translated(0, -61) << QRect(16, 339, 601, 137);
    // 580 columns short: only the plot narrows (1833 - 580 = 1253); the memo's right edge at 561
    // is well inside.
    QTest::newRow("narrower only") << QSize(1276, 534) << designed << memo << check << QRect(16, 400, 1253, 137);
    QTest::newRow("lower only") << QSize(1856, 500) << designed << memo.adjusted(0, 0, 0, -34)
                                << check.translated(0, -34) << QRect(16, 366, 1833, 137);
    QTest::newRow("too low for the memo alone")
        << QSize(1856, 200) << designed << QRect(16, 16, 545, 60) << check.translated(0, -277)
        << QRect(16, 123, 1833, 80);
    QTest::newRow("tiny") << QSize(100, 100) << designed << QRect(16, 16, 120, 60) << check.translated(0, -277)
                          << QRect(16, 123, 100, 40);
  }
  void controlsFitTheClientArea() {
    QFETCH(QSize, client);
    QFETCH(QSize, designedClient);
    QFETCH(QRect, memo);
    QFETCH(QRect, check);
    QFETCH(QRect, plot);
    QCOMPARE(TfmInfo::LayOut(client, designedClient), (TfmInfo::Layout{memo, check, plot}));
  }

  // Shrinking the window shrinks the plot, and its home view fits the designed 1833 samples into
  // the columns it has rather than cutting them off.
  void aNarrowWindowShowsTheDesignedSamplesAndTheMeasurement() {
    // 1833 low samples, then high ones: the designed plot shows the low ones only, a line
    // along the bottom row from edge to edge.
    std::vector<uint16_t> samples = SquareWave(5000, 26);
    // The first 1833 samples stay the 3800/200 square wave; everything after becomes 4094, which
    // draws on the top row, a row the square wave never reaches, so any later sample drawn would
    // show there.
    std::fill(samples.begin() + kBoxWidth, samples.end(), uint16_t{4094});
    TfmInfo info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    info.resize(info.width() - 700, info.height() - 50);
    // The window decoration, taken off the designed frame to get the designed client size as
    // LayOut is asked for it here.
    const QSize frame = info.frameGeometry().size() - info.geometry().size();
    const TfmInfo::Layout expected = TfmInfo::LayOut(info.size(), TfmInfo::kDesignedFrame.size() - frame);
    // The whole 700-pixel loss falls on the plot's width.
    QCOMPARE(expected.plot.width(), kBoxWidth - 700);
    TCarrierWaveBox* box = info.pbCarrierWave;
    QCOMPARE(box->geometry(), expected.plot);
    QCOMPARE(info.Memo1->geometry(), expected.memo);
    QCOMPARE(info.cbTransmitWave->geometry(), expected.check);
    QVERIFY(info.rect().contains(box->geometry()));
    // Scale is pixels per sample: 1133 / 1833 ≈ 0.618, so the 1833 designed samples span the 1133
    // columns, and a period of 26 samples takes about 16 of them.
    QCOMPARE(box->View(), (WaveView{0, double(kBoxWidth - 700) / kBoxWidth}));
    box->SetSamples(samples);
    QVERIFY(box->Measurement().valid);
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), expected.plot.size());
    // The carrier reaches the right edge (below the measurement line); none of the high
    // samples after it is drawn.
    const int low = TCarrierWaveBox::SampleRow(200, shown.height());
    const int top = TCarrierWaveBox::SampleRow(4094, shown.height());
    bool reached = false;  // a low half-period among the last columns (16 of them a period)
    // Seventeen columns hold more than one period, so at least one low half-period must be in them
    // if the carrier reaches the edge.
    for (int x = shown.width() - 17; x < shown.width(); ++x) reached |= shown.pixel(x, low) == kRed;
    QVERIFY(reached);
    for (int x = 1; x < shown.width() - 2; ++x)
      QVERIFY2(shown.pixel(x, top) != kRed, qPrintable(QString::number(x)));
    // The measurement line sits in the top-right corner, inside the box: its grey frame.
    bool framed = false;
    // Row 2 across the last 12 columns crosses the measurement label's grey frame, which the box
    // draws only while the measurement is valid.
    for (int x = shown.width() - 12; x < shown.width(); ++x) framed |= shown.pixel(x, 2) == qRgb(160, 160, 160);
    QVERIFY(framed);
    // A double click comes back to this fitted view; the window at full size, to the designed one.
    box->ZoomAt(100, 4);
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(box->View(), box->HomeView());
    // Back at full size the plot regains the designed rect and the view goes back to the designed
    // one by itself.
    info.resize(info.width() + 700, info.height() + 50);
    QCOMPARE(box->geometry(), TfmInfo::kDesignedPlot);
    QVERIFY(box->View().Designed());
  }

  void aLogLineIsDrawnInOneFace() {
    TfmInfo info;
    const QString line = QString::fromUtf8("电池电压: 4.84V  波形发送: 开 (RC5)");
    info.AppendLogLine(line);
    // Laid out as the memo lays it out: in its document's font.
    QTextLayout layout(line, info.Memo1->document()->defaultFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
    // On failure the message lists the families found.
    QVERIFY2(families.size() == 1, qPrintable(QStringList(families.begin(), families.end()).join(", ")));
    QCOMPARE(info.Memo1->font().pixelSize(), TfmInfo::kMemoFontPixels);
  }

  // SampleRow returns rows outside 0 to height-1 as they are, unclamped: 4095 gives -1, and 65535
  // lands far above; the drawing clips them, as fullScaleIsClippedAboveTheBox shows.
  void sampleRows_data() {
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("row");
    QTest::newRow("0: bottom row") << 0 << kBoxHeight << 136;
    QTest::newRow("2048: middle") << 2048 << kBoxHeight << 68;
    QTest::newRow("4094: top row") << 4094 << kBoxHeight << 0;
    QTest::newRow("4095: above the box") << 4095 << kBoxHeight << -1;
    QTest::newRow("1: truncates toward zero") << 1 << kBoxHeight << 136;
    QTest::newRow("30: first step") << 30 << kBoxHeight << 135;
    QTest::newRow("65535: signed, far above") << 65535 << kBoxHeight << 136 - 2192;
    QTest::newRow("other height") << 2048 << 100 << 49;
  }
  void sampleRows() {
    QFETCH(int, sample);
    QFETCH(int, height);
    QFETCH(int, row);
    QCOMPARE(TCarrierWaveBox::SampleRow(uint16_t(sample), height), row);
  }

  void flatWaveformsOnTheRenderedPlot_data() {
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("row");
    QTest::newRow("all 0: bottom row") << 0 << 136;
    QTest::newRow("all 2048: row 68") << 2048 << 68;
    QTest::newRow("all 4094: top row") << 4094 << 0;
  }
  // A flat waveform draws the vertical piece down column 0 from the top-left corner and then one
  // full row; nothing else may be red or off-white.
  void flatWaveformsOnTheRenderedPlot() {
    QFETCH(int, sample);
    QFETCH(int, row);
    const QImage image = Render(std::vector<uint16_t>(5000, uint16_t(sample)));
    QVERIFY(OnlyRedAndWhite(image));
    QCOMPARE(RedPixels(image), FlatLine(row));
  }

  void fullScaleIsClippedAboveTheBox() {
    // 4095 lands one row above the box: only the start of the first segment is inside.
    const QImage image = Render(std::vector<uint16_t>(5000, 4095));
    QVERIFY(OnlyRedAndWhite(image));
    // Row -1 lies wholly outside; only (0, 0), where the first segment starts, stays in the box.
    QCOMPARE(RedPixels(image), QList<QPoint>{QPoint(0, 0)});
  }

  void samplesPastTheBoxWidthFallOutside() {
    std::vector<uint16_t> samples(5000, 4094);
    // Zeros run over indices 0 to 1833, one past the box width, so the segment running into the
    // last column stays flat; the image must then match all zeros, meaning the high samples from
    // 1834 on leave no trace.
    std::fill(samples.begin(), samples.begin() + kBoxWidth + 1, uint16_t{0});
    QCOMPARE(Render(samples), Render(std::vector<uint16_t>(5000, 0)));
  }

  void aSquareWaveDrawsItsEdges() {
    // 0 and 4094 alternating every 10 samples: vertical edges join the flat parts.
    std::vector<uint16_t> samples(5000);
    // Samples 0 to 9 are 0, 10 to 19 are 4094, and so on, flipping every 10.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 10) % 2 ? 4094 : 0;
    const QImage image = Render(samples);
    // Sample 0 sits on row 136, so the first segment from the corner fills column 0 from top to
    // bottom.
    for (int y = 0; y < kBoxHeight; ++y) QCOMPARE(image.pixel(0, y), kRed);  // first segment
    // Mid-run columns: (x / 10) % 2 picks the flat part's row (x 15 is high, row 0; x 1825 is low,
    // row 136); the opposite row and row 68 must stay white, so no extra line is drawn there.
    for (int x : {5, 15, 25, 1825}) {
      const int row = (x / 10) % 2 ? 0 : 136;
      QCOMPARE(image.pixel(x, row), kRed);
      QCOMPARE(image.pixel(x, 136 - row), kWhite);
      QCOMPARE(image.pixel(x, 68), kWhite);
    }
    // The jump from sample 9 (x 9, bottom) to sample 10 (x 10, top) crosses the middle.
    QVERIFY(image.pixel(9, 68) == kRed || image.pixel(10, 68) == kRed);
  }

  void noWaveformIsAWhiteBox() {
    // An empty sample list still paints the background white (no black left from Render's fill)
    // and draws no line at all, not even the corner segment.
    const QImage image = Render({});
    QVERIFY(RedPixels(image).isEmpty());
    QVERIFY(OnlyRedAndWhite(image));
  }

  void theWaveformSurvivesRepaintsAndHiding() {
    // The mother then uses the HID backend with nothing attached, so only the injected message
    // below can bring a waveform.
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    fmInfo = new TfmInfo();
    // It arrives while the window is hidden, through the dispatch.
    w.DispatchInbound(MessageType::kWaveform, WaveformPayload(std::vector<uint16_t>(5000, 2048)));
    QCOMPARE(fmInfo->pbCarrierWave->Samples().size(), size_t(5000));
    fmInfo->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmInfo));
    const QImage expected = Render(std::vector<uint16_t>(5000, 2048));
    // The widget's grab equals the static Draw output for the same samples, so the widget paints
    // through the same drawing with the designed view.
    QCOMPARE(fmInfo->pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    fmInfo->hide();
    fmInfo->show();
    fmInfo->repaint();
    QCOMPARE(fmInfo->pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    // The next waveform replaces it.
    w.DispatchInbound(MessageType::kWaveform, WaveformPayload(std::vector<uint16_t>(5000, 0)));
    QCOMPARE(fmInfo->pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32),
             Render(std::vector<uint16_t>(5000, 0)));
  }

  // periodSamples is 1e6 / 38000 ≈ 26.3158 samples. At 1 MHz that is 26.32 µs and 38.00 kHz; at
  // 2.5 MHz, 10.53 µs and 95.00 kHz; at 500 kHz, 52.63 µs and 19.00 kHz. The readout's time is the
  // index over the rate: sample 1234 is 493.6 µs at 2.5 MHz. Rate 0 gives the period in samples
  // and no time at all.
  void measurementAndReadoutTexts_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("measurement");
    QTest::addColumn<QString>("readout");
    QTest::newRow("1 MHz") << 1e6
                           << QString::fromUtf8("载波 38.00 kHz  周期 26.32 µs  占空比 33.3%  (采样率 1 MHz)")
                           << QString::fromUtf8("#1234  值 2048  1234 µs");
    QTest::newRow("2.5 MHz") << 2.5e6
                             << QString::fromUtf8(
                                    "载波 95.00 kHz  周期 10.53 µs  占空比 33.3%  (采样率 2.5 MHz)")
                             << QString::fromUtf8("#1234  值 2048  493.6 µs");
    QTest::newRow("500 kHz") << 5e5
                             << QString::fromUtf8(
                                    "载波 19.00 kHz  周期 52.63 µs  占空比 33.3%  (采样率 500 kHz)")
                             << QString::fromUtf8("#1234  值 2048  2468 µs");
    QTest::newRow("unknown") << 0.0 << QString::fromUtf8("载波周期 26.32 个采样  占空比 33.3%  (采样率未知)")
                             << QString::fromUtf8("#1234  值 2048");
  }
  void measurementAndReadoutTexts() {
    QFETCH(double, rate);
    QFETCH(QString, measurement);
    QFETCH(QString, readout);
    CarrierMeasurement m;
    m.valid = true;
    m.periodSamples = 1e6 / 38000;
    m.dutyCycle = 1 / 3.0;
    QCOMPARE(TCarrierWaveBox::MeasurementText(m, rate), measurement);
    QCOMPARE(TCarrierWaveBox::ReadoutText(1234, 2048, rate), readout);
    m.valid = false;
    // An invalid measurement gives no text whatever the rate.
    QVERIFY(TCarrierWaveBox::MeasurementText(m, rate).isEmpty());
  }

  // Lines end in CRLF; time_us is the index over the rate in microseconds, so at 3 MHz index 1 is
  // 0.333333333333. Rate 0 drops the time column, and no samples leave the header alone.
  void csvColumnsWithAndWithoutTime() {
    const std::vector<uint16_t> samples{0, 4095, 2048};
    QCOMPARE(TCarrierWaveBox::CsvText(samples, 1e6),
             QByteArray("index,value,time_us\r\n0,0,0\r\n1,4095,1\r\n2,2048,2\r\n"));
    QCOMPARE(
        TCarrierWaveBox::CsvText(samples, 3e6),
        QByteArray("index,value,time_us\r\n0,0,0\r\n1,4095,0.333333333333\r\n2,2048,0.666666666667\r\n"));
    QCOMPARE(TCarrierWaveBox::CsvText(samples, 0), QByteArray("index,value\r\n0,0\r\n1,4095\r\n2,2048\r\n"));
    QCOMPARE(TCarrierWaveBox::CsvText({}, 0), QByteArray("index,value\r\n"));
  }

  // Missing setting means 1 MHz; text that parses as a number counts; zero, negative and
  // unparsable values all mean an unknown rate (0).
  void theSampleRateIsASetting_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("rate");
    QTest::newRow("absent: 1 MHz") << QVariant() << 1e6;
    QTest::newRow("2 MHz") << QVariant(2000000) << 2e6;
    QTest::newRow("as text") << QVariant(QStringLiteral("250000")) << 2.5e5;
    QTest::newRow("0: unknown") << QVariant(0) << 0.0;
    QTest::newRow("negative: unknown") << QVariant(-5) << 0.0;
    QTest::newRow("not a number: unknown") << QVariant(QStringLiteral("fast")) << 0.0;
  }
  void theSampleRateIsASetting() {
    QFETCH(QVariant, stored);
    QFETCH(double, rate);
    QTemporaryDir config;
    // Sends user-scope native settings to the temporary folder, so the case writes there and not
    // into the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    {
      QSettings settings(QSettings::UserScope, QStringLiteral("ZI-516"), QStringLiteral("ZI-516"));
      if (stored.isValid()) settings.setValue(TfmInfo::kSampleRateKey, stored);
    }
    QCOMPARE(TfmInfo::SampleRateSetting(), rate);
    TfmInfo info;
    // A new window takes its box's rate from the same setting.
    QCOMPARE(info.pbCarrierWave->SampleRate(), rate);
  }

  void theBoxMeasuresEachWaveform() {
    TfmInfo info;
    info.pbCarrierWave->SetSamples(SquareWave(5000, 25));
    QVERIFY(info.pbCarrierWave->Measurement().valid);
    // Rounded to hundredths, the measured period of a 25-sample square wave must be 25.00.
    QCOMPARE(qRound(info.pbCarrierWave->Measurement().periodSamples * 100), 2500);
    // The measurement sits in the top-right corner; the plot elsewhere is as designed.
    const QImage shown = info.pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage plot = Render(SquareWave(5000, 25));
    QVERIFY(shown != plot);
    // The label's whole trace must fall in the top-right corner: the left 1000 columns and every
    // row from 40 down match the plain plot.
    QCOMPARE(shown.copy(0, 0, 1000, kBoxHeight), plot.copy(0, 0, 1000, kBoxHeight));
    QCOMPARE(shown.copy(0, 40, kBoxWidth, kBoxHeight - 40), plot.copy(0, 40, kBoxWidth, kBoxHeight - 40));
    info.pbCarrierWave->SetSamples(std::vector<uint16_t>(5000, 2048));
    // A flat waveform has no carrier, so no measurement and no label: the grab is the plain plot.
    QVERIFY(!info.pbCarrierWave->Measurement().valid);
    QCOMPARE(info.pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32),
             Render(std::vector<uint16_t>(5000, 2048)));
  }

  void zoomKeepsTheSampleUnderThePointerAndStaysInRange() {
    TCarrierWaveBox box;
    box.resize(1000, kBoxHeight);
    box.SetSamples(std::vector<uint16_t>(5000, 2048));
    QVERIFY(box.View().Designed());
    // first = 400 - 400 / 4 = 300, so column 400 still shows sample 300 + 400 / 4 = 400.
    box.ZoomAt(400, 4);  // sample 400 stays under column 400
    QCOMPARE(box.View().scale, 4.0);
    QCOMPARE(box.View().SampleAt(400), 400);
    QCOMPARE(box.View().first, 300.0);
    // Small wheel steps in and out again come back to the designed view, rounding aside.
    box.SetView({});
    // Seven steps in and seven equal steps out at the same column; Designed() must tolerate the
    // rounding these leave in first and scale.
    for (int i = 0; i < 7; ++i) box.ZoomAt(123, std::pow(1.25, 0.3));
    for (int i = 0; i < 7; ++i) box.ZoomAt(123, std::pow(1.25, -0.3));
    QVERIFY(box.View().Designed());
    box.ZoomAt(0, 1000);  // at most kMaxScale
    QCOMPARE(box.View().scale, TCarrierWaveBox::kMaxScale);
    // The floor on scale is columns over samples: 1000 / 5000 = 0.2, with first pulled back to 0.
    box.ZoomAt(500, 0.0001);  // zoomed out: all 5000 samples fit the 1000 columns
    QCOMPARE(box.View(), (WaveView{0, 0.2}));
    // At 1 pixel per sample 1000 columns show 1000 samples, so first is at most 5000 - 1000 =
    // 4000; a negative first becomes 0.
    box.SetView({4900, 1});  // the view ends at the last sample
    QCOMPARE(box.View(), (WaveView{4000, 1}));
    box.SetView({-10, 2});
    QCOMPARE(box.View(), (WaveView{0, 2}));
    // A shorter waveform pulls the view back.
    box.SetView({3000, 1});
    // With 1500 samples the largest first at scale 1 is 1500 - 1000 = 500, applied when the
    // samples change.
    box.SetSamples(std::vector<uint16_t>(1500, 0));
    QCOMPARE(box.View(), (WaveView{500, 1}));
    // Fewer samples than columns: no zooming out below one pixel per sample.
    box.SetSamples(std::vector<uint16_t>(100, 0));
    // With 100 samples in 1000 columns the floor is one pixel per sample, not 1000 / 100 = 10.
    box.ZoomAt(0, 0.1);
    QCOMPARE(box.View(), (WaveView{0, 1}));
  }

  void aZoomedViewDrawsTheSamplesItShows() {
    // 2 pixels per sample from sample 100: a square wave of period 20 has its rising
    // edges (samples 100, 120 …) at columns 0, 40, 80 …
    const std::vector<uint16_t> samples = SquareWave(5000, 20);
    const QImage image = Render(samples, QSize(200, kBoxHeight));
    // Not filled first: Draw must paint the background itself for the white checks below to hold.
    const QImage zoomed = [&] {
      QImage i(200, kBoxHeight, QImage::Format_RGB32);
      QPainter p(&i);
      TCarrierWaveBox::Draw(p, i.size(), samples, {100, 2});
      return i;
    }();
    QVERIFY(zoomed != image);
    const int high = TCarrierWaveBox::SampleRow(3800, kBoxHeight),
              low = TCarrierWaveBox::SampleRow(200, kBoxHeight);
    for (int x : {5, 45, 85}) QCOMPARE(zoomed.pixel(x, high), kRed);   // samples 102, 122, 142: high
    for (int x : {25, 65, 105}) QCOMPARE(zoomed.pixel(x, low), kRed);  // samples 112, 132, 152: low
    for (int x : {5, 25}) QCOMPARE(zoomed.pixel(x, 68), kWhite);
    // No segment from the corner outside the designed view.
    QCOMPARE(zoomed.pixel(0, 1), kWhite);
  }

  void wheelZoomsDragPansDoubleClickResets() {
    TfmInfo info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    TCarrierWaveBox* box = info.pbCarrierWave;
    box->SetSamples(SquareWave(5000, 25));
    const QPoint at(600, 60);
    // An angle delta of 120, one wheel notch, zooms in by 1.25 around the pointer: first = 600 -
    // 600 / 1.25 = 120.
    QWheelEvent up(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &up);
    QCOMPARE(box->View().scale, 1.25);
    QCOMPARE(box->View().SampleAt(600), 600);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(600, 60));
    QTest::mouseMove(box, QPoint(500, 60));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(500, 60));
    // Dragging the pointer 100 columns left moves the view right by 100 columns at 1.25 pixels per
    // sample: 80 samples, first 200.
    QCOMPARE(box->View().first, 120.0 + 100 / 1.25);  // dragged 100 columns to the left
    // At full window size the home view is the designed one.
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(500, 60));
    QVERIFY(box->View().Designed());
  }

  void thePointerShowsTheSampleUnderIt() {
    TfmInfo info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    TCarrierWaveBox* box = info.pbCarrierWave;
    box->SetSamples(std::vector<uint16_t>(5000, 1000));
    // Picture is the box's image without any pointer overlay; with no pointer yet it equals the
    // plain plot.
    const QImage without = box->Picture();
    QCOMPARE(without, Render(std::vector<uint16_t>(5000, 1000)));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 40), box->mapToGlobal(QPointF(300, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    const QImage with = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The marker on the sample's point and the readout's frame below right of the pointer.
    QCOMPARE(with.pixel(300, TCarrierWaveBox::SampleRow(1000, kBoxHeight)), qRgb(0, 0, 0));
    QCOMPARE(with.pixel(312, 60), qRgb(160, 160, 160));
    QCOMPARE(with.pixel(250, 20), kWhite);
    QCOMPARE(box->Picture(), without);  // the copied picture leaves it out
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    // Leaving the box removes marker and readout from the screen as well.
    QCOMPARE(box->grab().toImage().convertToFormat(QImage::Format_RGB32), without);
  }

  void theContextMenuCopiesAndExports() {
    TfmInfo info;
    TCarrierWaveBox* box = info.pbCarrierWave;
    // Exactly the two actions, in this order, with the menu drawn by MenuPainter.
    QCOMPARE(box->ContextMenu()->actions(), (QList<QAction*>{box->actCopyImage, box->actExportCsv}));
    QCOMPARE(box->actCopyImage->text(), QString::fromUtf8("复制图像"));
    QCOMPARE(box->actExportCsv->text(), QString::fromUtf8("导出CSV..."));
    QVERIFY(MenuPainter::Installed(box->ContextMenu()));
    box->SetSampleRate(1e6);
    box->SetSamples(SquareWave(5000, 25));

    box->actCopyImage->trigger();
    // The copy is the overlay-free Picture, not a screen grab.
    QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), box->Picture());

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // ScriptedDialogs answers the save dialog with this path, so no real dialog opens.
    dialogs.AnswerFile(dir.filePath("wave.csv"));
    box->actExportCsv->trigger();
    QFile file(dir.filePath("wave.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    QCOMPARE(csv, TCarrierWaveBox::CsvText(box->Samples(), 1e6));
    // A header plus 5000 rows, each ending in CRLF: 5001 line feeds.
    QCOMPARE(csv.count('\n'), 5001);
    QCOMPARE(dialogs.calls().last().settings.filter,
             QStringLiteral("CSV Files(*.CSV)|*.CSV|All Files(*.*)|*.*"));
    // A file that cannot be written is reported and nothing is left behind.
    dialogs.AnswerFile(dir.filePath("missing/wave.csv"));
    box->actExportCsv->trigger();
    QCOMPARE(dialogs.calls().last().kind, ScriptedDialogs::Kind::Message);
    QVERIFY(dialogs.calls().last().text.contains(QStringLiteral("missing")));
    // The failed export creates neither the folder nor a file; only the first export's file
    // remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"wave.csv"});
  }

  void aShortWaveformDrawsWhatItHolds() {
    TfmInfo info;
    // Three whole samples and half of a fourth.
    const uint8_t payload[] = {0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0xFF};
    info.PlotCarrierWave(payload);
    QCOMPARE(info.pbCarrierWave->Samples(), (std::vector<uint16_t>{2048, 2048, 2048}));
    const QImage image = info.pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Three samples take columns 0 to 2 at the designed scale, so column 3 stays white.
    QCOMPARE(image.pixel(2, 68), kRed);
    QCOMPARE(image.pixel(3, 68), kWhite);
    // An empty payload clears the samples.
    info.PlotCarrierWave({});
    QVERIFY(info.pbCarrierWave->Samples().empty());
  }

  void theCheckBoxSwitchesTheInstrumentsWaveforms() {
    TfmMother w;
    // The check box's handler reaches the instrument through the global mother, so it must point
    // at this one while the case runs.
    fmMother = &w;
    fmInfo = new TfmInfo();
    QVERIFY(!Instrument(w).WaveformOn());
    fmInfo->cbTransmitWave->click();
    QVERIFY(fmInfo->cbTransmitWave->isChecked());
    // QTRY: the instrument's state is seen to change only after the events that carry the request
    // are processed.
    QTRY_VERIFY(Instrument(w).WaveformOn());
    // Its waveforms reach the plot, the window hidden as it is.
    QTRY_COMPARE(fmInfo->pbCarrierWave->Samples().size(), size_t(5000));
    // The simulated instrument's carrier is one the box can measure, and it is drawn even though
    // the window was never shown.
    QVERIFY(fmInfo->pbCarrierWave->Measurement().valid);  // the simulated carrier is measured
    QVERIFY(
        !RedPixels(fmInfo->pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32)).isEmpty());
    fmInfo->cbTransmitWave->click();
    QVERIFY(!fmInfo->cbTransmitWave->isChecked());
    QTRY_VERIFY(!Instrument(w).WaveformOn());
  }

  void withoutAnInstrumentTheBoxWarnsAndKeepsItsState() {
    // The environment variable makes the mother use the HID backend, which finds no device here.
    qputenv("ZI516_DEVICE", "hid");  // nothing attached
    TfmMother w;
    fmMother = &w;
    fmInfo = new TfmInfo();
    ScriptedDialogs dialogs;
    fmInfo->cbTransmitWave->click();
    QVERIFY(fmInfo->cbTransmitWave->isChecked());
    // One message per click: the first click warns and still leaves the box checked.
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"));
    fmInfo->cbTransmitWave->click();
    QVERIFY(!fmInfo->cbTransmitWave->isChecked());
    // Unchecking warns again, and the box still follows the click.
    QCOMPARE(dialogs.calls().size(), 2);
  }

  void theDebugMenuShowsTheWindow() {
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    fmInfo = new TfmInfo();
    // N1 is the debug menu's entry that shows the global window.
    w.N1->trigger();
    QVERIFY(fmInfo->isVisible());
    // Closing only hides the window: fmInfo stays valid for the second trigger and is deleted in
    // cleanup.
    fmInfo->close();  // closing hides it; it lives on
    QVERIFY(!fmInfo->isVisible());
    w.N1->trigger();
    QVERIFY(fmInfo->isVisible());
  }

 private:
  // Entered in each init; every case runs inside it.
  testing_support::ProgramScratch scratch_;
};

// main instead of QTEST_MAIN because the platform setting has to change before QApplication reads
// it.
int main(int argc, char** argv) {
  // The window is designed 1872 pixels wide: the tests get a screen that holds it, while
  // the narrow case is taken by resizing.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZI516_SOURCE_DIR "/tests/app/wide_screen.json");
  QApplication app(argc, argv);
  TestInfo test;
  // Lets QFINDTESTDATA look up test data relative to this source file.
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_info.moc"
