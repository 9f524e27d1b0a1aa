// The information window: its layout, the carrier-waveform plot (pixels on rendered
// images), the waveform switch against the simulated instrument, and the plot surviving
// repaints.
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/ui/info.h"
#include "core/device/framing.h"
#include "core/sim/sim_backend.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

constexpr int kBoxWidth = 1833;
constexpr int kBoxHeight = 137;
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QImage Render(const std::vector<uint16_t>& samples, QSize size = {kBoxWidth, kBoxHeight}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);  // anything the plot leaves undrawn shows up
  QPainter p(&image);
  TCarrierWaveBox::Draw(p, size, samples);
  return image;
}

// The red pixels, row by row.
QList<QPoint> RedPixels(const QImage& image) {
  QList<QPoint> red;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == kRed) red.append(QPoint(x, y));
  return red;
}

bool OnlyRedAndWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != kRed && image.pixel(x, y) != kWhite) return false;
  return true;
}

// The red pixels of a line along `row` over the whole box, after the vertical segment
// from the top-left corner down to it.
QList<QPoint> FlatLine(int row) {
  QList<QPoint> red;
  for (int y = 0; y < row; ++y) red.append(QPoint(0, y));
  for (int x = 0; x < kBoxWidth; ++x) red.append(QPoint(x, row));
  std::sort(red.begin(), red.end(),
            [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  return red;
}

std::vector<uint8_t> WaveformPayload(const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (uint16_t s : samples) {
    bytes.push_back(uint8_t(s));
    bytes.push_back(uint8_t(s >> 8));
  }
  return bytes;
}

}  // namespace

class TestInfo : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
    qputenv("ZI516_DEVICE", "sim");
  }
  void cleanup() {
    delete fmInfo;
    fmInfo = nullptr;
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
    QCOMPARE(RedPixels(image), QList<QPoint>{QPoint(0, 0)});
  }

  void samplesPastTheBoxWidthFallOutside() {
    std::vector<uint16_t> samples(5000, 4094);
    std::fill(samples.begin(), samples.begin() + kBoxWidth + 1, uint16_t{0});
    QCOMPARE(Render(samples), Render(std::vector<uint16_t>(5000, 0)));
  }

  void aSquareWaveDrawsItsEdges() {
    // 0 and 4094 alternating every 10 samples: vertical edges join the flat parts.
    std::vector<uint16_t> samples(5000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 10) % 2 ? 4094 : 0;
    const QImage image = Render(samples);
    for (int y = 0; y < kBoxHeight; ++y) QCOMPARE(image.pixel(0, y), kRed);  // first segment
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
    const QImage image = Render({});
    QVERIFY(RedPixels(image).isEmpty());
    QVERIFY(OnlyRedAndWhite(image));
  }

  void theWaveformSurvivesRepaintsAndHiding() {
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    fmInfo = new TfmInfo();
    // It arrives while the window is hidden, through the dispatch.
    w.DispatchInbound(MessageType::kWaveform, WaveformPayload(std::vector<uint16_t>(5000, 2048)));
    QCOMPARE(fmInfo->pbCarrierWave->Samples().size(), size_t(5000));
    fmInfo->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmInfo));
    const QImage expected = Render(std::vector<uint16_t>(5000, 2048));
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

  void aShortWaveformDrawsWhatItHolds() {
    TfmInfo info;
    // Three whole samples and half of a fourth.
    const uint8_t payload[] = {0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0xFF};
    info.PlotCarrierWave(payload);
    QCOMPARE(info.pbCarrierWave->Samples(), (std::vector<uint16_t>{2048, 2048, 2048}));
    const QImage image = info.pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.pixel(2, 68), kRed);
    QCOMPARE(image.pixel(3, 68), kWhite);
    info.PlotCarrierWave({});
    QVERIFY(info.pbCarrierWave->Samples().empty());
  }

  void theCheckBoxSwitchesTheInstrumentsWaveforms() {
    TfmMother w;
    fmMother = &w;
    fmInfo = new TfmInfo();
    QVERIFY(!Instrument(w).WaveformOn());
    fmInfo->cbTransmitWave->click();
    QVERIFY(fmInfo->cbTransmitWave->isChecked());
    QTRY_VERIFY(Instrument(w).WaveformOn());
    // Its waveforms reach the plot, the window hidden as it is.
    QTRY_COMPARE(fmInfo->pbCarrierWave->Samples().size(), size_t(5000));
    QVERIFY(
        !RedPixels(fmInfo->pbCarrierWave->grab().toImage().convertToFormat(QImage::Format_RGB32)).isEmpty());
    fmInfo->cbTransmitWave->click();
    QVERIFY(!fmInfo->cbTransmitWave->isChecked());
    QTRY_VERIFY(!Instrument(w).WaveformOn());
  }

  void withoutAnInstrumentTheBoxWarnsAndKeepsItsState() {
    qputenv("ZI516_DEVICE", "hid");  // nothing attached
    TfmMother w;
    fmMother = &w;
    fmInfo = new TfmInfo();
    ScriptedDialogs dialogs;
    fmInfo->cbTransmitWave->click();
    QVERIFY(fmInfo->cbTransmitWave->isChecked());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"));
    fmInfo->cbTransmitWave->click();
    QVERIFY(!fmInfo->cbTransmitWave->isChecked());
    QCOMPARE(dialogs.calls().size(), 2);
  }

  void theDebugMenuShowsTheWindow() {
    qputenv("ZI516_DEVICE", "hid");
    TfmMother w;
    fmInfo = new TfmInfo();
    w.N1->trigger();
    QVERIFY(fmInfo->isVisible());
    fmInfo->close();  // closing hides it; it lives on
    QVERIFY(!fmInfo->isVisible());
    w.N1->trigger();
    QVERIFY(fmInfo->isVisible());
  }

 private:
  std::unique_ptr<QTemporaryDir> runtime_;
};

QTEST_MAIN(TestInfo)
#include "tst_info.moc"
