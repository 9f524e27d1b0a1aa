#pragma once
// The diagnostic information window: the instrument's log lines, its sampled carrier
// waveform and the switch for the sending of waveforms. Created hidden at start-up; the
// debug menu's "信息窗" shows it.
#include <QCheckBox>
#include <QImage>
#include <QRect>
#include <QTextEdit>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/shell/dialogs.h"
#include "core/device/carrier_measurement.h"

class QAction;
class QMenu;

namespace zi516 {

// Which samples the wave box shows: the (fractional) sample at its left edge and the
// pixels per sample. The designed view is sample 0 at the left, one pixel per sample.
struct WaveView {
  double first = 0;
  double scale = 1;
  bool Designed() const { return first == 0 && scale == 1; }
  // The sample under pixel column `x` (rounded to the nearest), not clamped to the samples.
  long long SampleAt(int x) const;
  bool operator==(const WaveView&) const = default;
};

// The paint box of the carrier waveform. It keeps the last waveform and draws it on every
// paint, so a repaint (uncovering, restoring, showing) does not erase what the user saw.
// Beyond the designed plot, all reached through the pointer: the sample index and value
// under the pointer, the carrier measured from the samples in a line at the top right,
// zoom with the wheel (around the pointer), pan by dragging, back to the designed view by
// a double click, and a context menu to copy the picture or export the samples as CSV.
class TCarrierWaveBox : public QWidget {
  Q_OBJECT
 public:
  explicit TCarrierWaveBox(QWidget* parent = nullptr);

  // Keeps `samples` (12-bit values) as the waveform, measures its
  // carrier and repaints. The view stays as the user left it.
  void SetSamples(std::vector<uint16_t> samples);
  const std::vector<uint16_t>& Samples() const { return samples_; }
  const CarrierMeasurement& Measurement() const { return measurement_; }

  // The rate the samples are assumed to be taken at, in Hz; 0 (or anything not above 0)
  // when unknown: periods are then shown in samples and no frequency is given.
  void SetSampleRate(double hz);
  double SampleRate() const { return sampleRateHz_; }

  const WaveView& View() const { return view_; }
  // The view a new box starts in and a double click returns to: the designed one (sample 0
  // at the left, one pixel a sample) unless the window gives another, e.g. a box narrower
  // than designed that still shows the designed span of samples. A box at its home view
  // moves to the new one.
  void SetHomeView(WaveView home);
  const WaveView& HomeView() const { return home_; }
  // Shows `view`, its scale kept between fitting all samples in the box (or one pixel per
  // sample, if that is less) and kMaxScale, and its first sample so that the view does not
  // run past the samples' end.
  void SetView(WaveView view);
  // Multiplies the scale by `factor`, keeping the sample under column `x` where it is.
  void ZoomAt(int x, double factor);

  QMenu* ContextMenu() const { return menu_; }
  QAction* actCopyImage = nullptr;
  QAction* actExportCsv = nullptr;
  // The box as it is drawn, without the pointer's readout.
  QImage Picture() const;
  // Asks for a file and writes the samples there as CSV (CsvText), replacing the file at
  // once; a failure is shown and leaves an existing file as it was.
  void ExportCsv();

  static constexpr double kMaxScale = 32;

  // Row of a sample in a box `height` pixels high: height − 1 − sample × height / 4095,
  // in signed 32-bit arithmetic truncating toward zero (4095 lands one row above the box).
  static int32_t SampleRow(uint16_t sample, int32_t height);
  // Draws `samples` into a `size` box at `painter`'s origin: white fill, then a red
  // 1-pixel line through (column of sample i in `view`, SampleRow(sample i)), clipped to
  // the box. A view that starts at sample 0 and is not zoomed in (the designed view, or
  // one fitted to a narrower box) starts the line at the box's top-left corner, as the
  // instrument's plot always did. With no samples the box is white.
  static void Draw(QPainter& painter, QSize size, std::span<const uint16_t> samples,
                   const WaveView& view = {});
  // The measurement line: "载波 38.00 kHz  周期 26.32 µs  占空比 50.0%  (采样率 1 MHz)", or
  // with an unknown rate "载波周期 26.32 个采样  占空比 50.0%  (采样率未知)"; empty when no
  // carrier was found.
  static QString MeasurementText(const CarrierMeasurement& m, double rateHz);
  // The pointer's readout: "#1234  值 2048", and "  1234 µs" when the rate is known.
  static QString ReadoutText(size_t index, uint16_t value, double rateHz);
  // The samples as CSV, UTF-8 with CR LF line ends: "index,value,time_us" when the rate is
  // known, else "index,value", then one row per sample.
  static QByteArray CsvText(std::span<const uint16_t> samples, double rateHz);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Paint(QPainter& painter, bool withReadout) const;
  // The least scale: all samples in the box, or one pixel per sample if that is less (or
  // the home view's, if less still).
  double MinScale() const;
  void CopyImage();

  std::vector<uint16_t> samples_;
  CarrierMeasurement measurement_;
  double sampleRateHz_ = 0;
  WaveView view_;
  WaveView home_;
  std::optional<QPoint> pointer_;  // inside the box, while it is there
  std::optional<QPoint> dragFrom_;
  double dragFirst_ = 0;
  QMenu* menu_ = nullptr;
  FileDialogSettings csvDialog_;
};

class TfmInfo : public QWidget {
  Q_OBJECT
 public:
  // The window as designed: outer (frame included) position and size.
  static constexpr QRect kDesignedFrame{229, 335, 1872, 573};

  explicit TfmInfo(QWidget* parent = nullptr);

  QTextEdit* Memo1 = nullptr;
  QCheckBox* cbTransmitWave = nullptr;
  TCarrierWaveBox* pbCarrierWave = nullptr;

  // Appends one log line. When the memo already holds more than `kMaxMemoLines` display
  // lines (after word wrap), its first display line goes first.
  void AppendLogLine(const QString& line);
  // Display lines after word wrap at the memo's current width.
  int MemoDisplayLines() const;

  // A waveform message's payload: u16 little-endian samples (5000 from the instrument).
  // Only whole samples present are drawn; an odd last byte is ignored.
  void PlotCarrierWave(std::span<const uint8_t> payload);

  // Switches the instrument's sending of waveforms to the box's new state (type 8 with 1
  // or 0, through the main window's SendDeviceMessageOrWarn). The box keeps its new state
  // whether the message went out or not.
  void cbTransmitWaveClick();

  // `frame` moved, and shrunk where needed, so that it lies inside `available`.
  static QRect KeepInside(QRect frame, QRect available);

  // Where the controls go in a client area of `client` size, when the designed window
  // would have `designedClient` (its outer size less this window system's frame). With
  // that much room or more, as designed. A narrower window takes what it lacks off the
  // plot's width (the plot then shows the designed span of samples, scaled); a lower one
  // takes it off the memo's height first, moving the check box and the plot up, and only
  // then off the plot's.
  struct Layout {
    QRect memo, check, plot;
    bool operator==(const Layout&) const = default;
  };
  static Layout LayOut(QSize client, QSize designedClient);
  static constexpr QRect kDesignedMemo{16, 16, 545, 337};
  static constexpr QRect kDesignedCheck{16, 372, 145, 17};
  static constexpr QRect kDesignedPlot{16, 400, 1833, 137};
  static constexpr int kMinMemoWidth = 120;
  static constexpr int kMinMemoHeight = 60;
  static constexpr int kMinPlotWidth = 100;
  static constexpr int kMinPlotHeight = 40;

  static constexpr int kMaxMemoLines = 200;
  static constexpr int kMemoFontPixels = 12;

  // The setting that holds the assumed sample rate of waveforms, in Hz (0: unknown), and
  // its default: the instrument does not tell its rate. 1 MHz is what the simulated
  // instrument draws at, puts a 38 kHz carrier at about 26 samples a cycle and the
  // designed box's 1833 samples at a few of a remote's bits.
  static constexpr char kSampleRateKey[] = "Waveform/SampleRateHz";
  static constexpr double kDefaultSampleRateHz = 1e6;
  // The setting's value from the user's settings (organisation and application "ZI-516"),
  // the default when absent; 0 when it is not a number above 0.
  static double SampleRateSetting();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutMemo() const;
  QRect DesignedFrameOnScreen() const;
  void FitOuterSize();
  bool placed_ = false;
};

extern TfmInfo* fmInfo;

}  // namespace zi516
