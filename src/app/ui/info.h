#pragma once
// The diagnostic information window: the instrument's log lines (and, later, its carrier
// waveform). Created hidden at start-up; the debug menu's "信息窗" shows it.
#include <QTextEdit>
#include <QWidget>

namespace zi516 {

class TfmInfo : public QWidget {
  Q_OBJECT
 public:
  explicit TfmInfo(QWidget* parent = nullptr);

  QTextEdit* Memo1 = nullptr;

  // Appends one log line. When the memo already holds more than `kMaxMemoLines` display
  // lines (after word wrap), its first display line goes first.
  void AppendLogLine(const QString& line);
  // Display lines after word wrap at the memo's current width.
  int MemoDisplayLines() const;

  static constexpr int kMaxMemoLines = 200;

 private:
  void LayOutMemo() const;
};

extern TfmInfo* fmInfo;

}  // namespace zi516
