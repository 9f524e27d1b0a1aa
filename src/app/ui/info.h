#pragma once
// The diagnostic information window: the instrument's log lines, its sampled carrier
// waveform and the switch for the sending of waveforms. Created hidden at start-up; the
// debug menu's "信息窗" shows it.
#include <QCheckBox>
#include <QRect>
#include <QTextEdit>
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

namespace zi516 {

// The paint box of the carrier waveform. It keeps the last waveform and draws it on every
// paint, so a repaint (uncovering, restoring, showing) does not erase what the user saw.
class TCarrierWaveBox : public QWidget {
  Q_OBJECT
 public:
  explicit TCarrierWaveBox(QWidget* parent = nullptr);

  // Keeps `samples` (12-bit values, one per pixel column) as the waveform and repaints.
  void SetSamples(std::vector<uint16_t> samples);
  const std::vector<uint16_t>& Samples() const { return samples_; }

  // Row of a sample in a box `height` pixels high: height − 1 − sample × height / 4095,
  // in signed 32-bit arithmetic truncating toward zero (4095 lands one row above the box).
  static int32_t SampleRow(uint16_t sample, int32_t height);
  // Draws `samples` into a `size` box at `painter`'s origin: white fill, then a red
  // 1-pixel line from (0, 0) through (i, SampleRow(sample i)), clipped to the box. With
  // no samples the box is white.
  static void Draw(QPainter& painter, QSize size, std::span<const uint16_t> samples);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<uint16_t> samples_;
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

  static constexpr int kMaxMemoLines = 200;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOutMemo() const;
  QRect DesignedFrameOnScreen() const;
  void FitOuterSize();
  bool placed_ = false;
};

extern TfmInfo* fmInfo;

}  // namespace zi516
