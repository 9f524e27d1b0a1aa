// Shows TMyLabel, TMyCheckBox and TMyScrollBar in their states in one window.
//   zi516-controls-gallery            the window, live: click, hold and drag
//   zi516-controls-gallery --save F   writes the window as a PNG to F and ends
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/ui/fonts.h"
#include "app/ui/my_check_box.h"
#include "app/ui/my_label.h"
#include "app/ui/my_scroll_bar.h"

using namespace zi516;

// A check box that a click checks and never unchecks.
class TMyRadioBox : public TMyCheckBox {
  Q_OBJECT
 public:
  using TMyCheckBox::TMyCheckBox;
};

namespace {

// Every sample control and the position label share this font: the `kSongTi` face at size 12
// through `DesignFont`.
QFont Song() { return DesignFont(QString::fromUtf8(kSongTi), 12); }

// Section titles use `kTahoma` at size 13, bold, so they stand apart from the size 12 controls and
// notes.
QLabel* Heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = DesignFont(QLatin1String(kTahoma), 13);
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Notes use the same face as the controls but are drawn in grey through a style sheet.
QLabel* Note(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(DesignFont(QString::fromUtf8(kSongTi), 12));
  label->setStyleSheet(QStringLiteral("color: #606060"));
  return label;
}

// A default `QColor` is invalid, so an omitted colour leaves that part as it was. `back` goes
// through `SetColor`, and `ink` replaces only the palette's `WindowText` role.
TMyLabel* Label(const QString& caption, QColor back = {}, QColor ink = {}) {
  auto* label = new TMyLabel;
  label->setFont(Song());
  if (back.isValid()) label->SetColor(back);
  if (ink.isValid()) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
  }
  label->SetCaption(caption);
  return label;
}

// The template lets `CheckBox<TMyRadioBox>` reuse the same setup. The caption, check state,
// alignment and then the enabled state are applied in that order, and the default is an enabled,
// left-aligned box.
template <class Box = TMyCheckBox>
Box* CheckBox(const QString& caption, bool checked, bool enabled = true,
              Qt::Alignment alignment = Qt::AlignLeft) {
  auto* box = new Box;
  box->setFont(Song());
  box->SetCaption(caption);
  box->SetCheck(checked);
  box->SetAlignment(alignment);
  box->setEnabled(enabled);
  return box;
}

// `length` runs along the bar and `thickness` across it: `Bar(Qt::Vertical, 176, 15, ...)` is 15
// wide and 176 tall. The range is set before the page size and position.
TMyScrollBar* Bar(Qt::Orientation kind, int length, int thickness, int min, int max, int page, int position) {
  auto* bar = new TMyScrollBar;
  bar->SetKind(kind);
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetPageSize(page);
  bar->SetPosition(position);
  bar->setFixedSize(kind == Qt::Horizontal ? QSize(length, thickness) : QSize(thickness, length));
  return bar;
}

// A timer that never ticks: the bar shows its first button held.
struct StillTimer : RepeatTimer {
  // The only override, and it does nothing with the interval.
  void SetInterval(int) override {}
};

// Each widget is centred vertically, and the trailing stretch packs the row to the left.
QWidget* Row(std::initializer_list<QWidget*> widgets, int spacing = 16) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
  layout->addStretch();
  return row;
}

// Returns a top-level widget that the caller owns. Every control and note ends up as a child of it
// through the layouts.
QWidget* Gallery() {
  auto* window = new QWidget;
  window->setWindowTitle(QString::fromUtf8("自绘控件 — TMyLabel, TMyCheckBox, TMyScrollBar"));
  auto* page = new QVBoxLayout(window);
  page->setContentsMargins(20, 16, 20, 20);
  page->setSpacing(8);

  page->addWidget(Heading(QStringLiteral("TMyLabel")));
  // Three label styles: default colours, a light background, and a dark green background with
  // white ink.
  page->addWidget(Row({Label(QString::fromUtf8("红外遥控测试仪 ZI-516")),
                       Label(QString::fromUtf8("载波 38.0 kHz"), QColor(214, 228, 240)),
                       Label(QString::fromUtf8(" 已连接 "), QColor(36, 96, 40), Qt::white)}));

  page->addSpacing(10);
  page->addWidget(Heading(QStringLiteral("TMyCheckBox")));
  // Unchecked, checked, box on the right, disabled unchecked and disabled checked.
  page->addWidget(
      Row({CheckBox(QString::fromUtf8("显示载波波形"), false), CheckBox(QString::fromUtf8("自动保存"), true),
           CheckBox(QString::fromUtf8("框在右侧"), true, true, Qt::AlignRight),
           CheckBox(QString::fromUtf8("不可用"), false, false),
           CheckBox(QString::fromUtf8("不可用(已选)"), true, false)}));
  // Radio items: a click checks one; the group unchecks the others.
  auto* nec = CheckBox<TMyRadioBox>(QStringLiteral("NEC"), true);
  auto* rc5 = CheckBox<TMyRadioBox>(QStringLiteral("RC5"), false);
  auto* sony = CheckBox<TMyRadioBox>(QStringLiteral("Sony"), false);
  // Each radio gets its own connection with all three pointers captured. Passing `radio` as the
  // context object ties the connection's lifetime to that radio.
  for (TMyRadioBox* radio : {nec, rc5, sony}) {
    QObject::connect(radio, &TMyCheckBox::OnClick, radio, [=](QObject* sender) {
      // Compares against the `sender` argument of `OnClick`, so the clicked radio keeps the state
      // its click set. Example: a click on RC5 unchecks NEC and Sony.
      for (TMyRadioBox* other : {nec, rc5, sony})
        if (other != sender) other->SetCheck(false);
    });
  }
  page->addWidget(Row({Note(QString::fromUtf8("TMyRadioBox:")), nec, rc5, sony}));

  page->addSpacing(10);
  page->addWidget(Heading(QStringLiteral("TMyScrollBar")));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(10);
  // Range 0 to 100, page 10, position 50; this matches the caption the position label starts with.
  auto* live = Bar(Qt::Horizontal, 300, 15, 0, 100, 10, 50);
  auto* position = Label(QString::fromUtf8("Position = 50"));
  // Rewrites the caption from `Position()` on every `OnChange`, with the label as the connection's
  // context.
  QObject::connect(live, &TMyScrollBar::OnChange, position,
                   [=] { position->SetCaption(QString::fromUtf8("Position = %1").arg(live->Position())); });
  auto* held = Bar(Qt::Horizontal, 300, 15, 0, 100, 10, 30);
  // Every timer this bar asks for is a `StillTimer`, and the callback it is given is discarded.
  held->SetRepeatTimerFactory([](int, std::function<void()>) { return std::make_unique<StillTimer>(); });
  held->Render();
  // Called after `Render`: a left press 5 pixels from the left end and 7 pixels down, near the
  // middle of the 15-pixel thickness.
  held->MyMouseDown(Qt::LeftButton, QPoint(5, 7));
  int row = 0;
  // Adds one grid row per call. An empty note puts the live position label beside the bar in place
  // of a `Note`; only the live bar uses this.
  auto add = [&](QWidget* bar, const QString& note) {
    grid->addWidget(bar, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(note.isEmpty() ? static_cast<QWidget*>(position) : Note(note), row++, 1);
  };
  add(live, QString());
  add(held, QString::fromUtf8("按住左按钮"));
  // Edge cases: page 1 over a range of 1000, a page of 10 larger than the range of 5, `Min` equal
  // to `Max`, and thicknesses of 7 and 23.
  add(Bar(Qt::Horizontal, 300, 15, 0, 1000, 1, 700), QString::fromUtf8("PageSize 1: 最短滑块 10 像素"));
  add(Bar(Qt::Horizontal, 300, 15, 0, 5, 10, 2), QString::fromUtf8("Max − Min = 5, PageSize 10 → 5"));
  add(Bar(Qt::Horizontal, 300, 15, 0, 0, 10, 0), QString::fromUtf8("Min = Max: 无滑块"));
  add(Bar(Qt::Horizontal, 300, 7, 0, 100, 20, 40), QString::fromUtf8("厚度 7"));
  add(Bar(Qt::Horizontal, 300, 23, 0, 100, 25, 60), QString::fromUtf8("厚度 23"));
  // The empty column 2 takes any extra width, so the bar and note columns stay at their natural
  // size.
  grid->setColumnStretch(2, 1);

  auto* scrollRow = new QHBoxLayout;
  scrollRow->setSpacing(24);
  scrollRow->addLayout(grid);
  auto* vertical = new QGridLayout;
  vertical->setHorizontalSpacing(24);
  vertical->setVerticalSpacing(6);
  // Three vertical bars at positions 0, 70 and 100. Each note gives the bar's position, and the
  // last bar is also thinner.
  const std::pair<TMyScrollBar*, const char*> upright[] = {
      {Bar(Qt::Vertical, 176, 15, 0, 100, 10, 0), "0"},
      {Bar(Qt::Vertical, 176, 15, 0, 100, 40, 70), "70"},
      {Bar(Qt::Vertical, 176, 7, 0, 100, 10, 100), "100"}};
  int column = 0;
  // Bars go in row 0 and their notes in row 1 of the same column.
  for (const auto& [bar, note] : upright) {
    vertical->addWidget(bar, 0, column, Qt::AlignHCenter);
    vertical->addWidget(Note(QString::fromLatin1(note)), 1, column++, Qt::AlignHCenter);
  }
  scrollRow->addLayout(vertical);
  scrollRow->addStretch();
  page->addLayout(scrollRow);
  page->addStretch();
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Declared after `app`, so the window and its children are destroyed while the `QApplication`
  // still exists.
  std::unique_ptr<QWidget> window(Gallery());
  const QStringList args = app.arguments();
  // Only the exact form `--save FILE` (three arguments in all) takes this path.
  if (args.size() == 3 && args[1] == QLatin1String("--save")) {
    // The window is never shown here, so `adjustSize` gives it its layout size before `grab`
    // renders it.
    window->adjustSize();
    // With no format given, `save` picks the image format from the file name's suffix.
    if (!window->grab().save(args[2])) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
      return 1;
    }
    return 0;
  }
  // Exit codes: 2 for usage, 1 when the image cannot be written.
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: zi516-controls-gallery [--save FILE.png]\n");
    return 2;
  }
  window->show();
  return app.exec();
}

#include "main.moc"
