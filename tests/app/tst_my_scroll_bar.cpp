// TMyScrollBar: geometry tables, pixels of rendered bars and the mouse (press parts,
// auto-repeat through a timer the test drives, thumb drag), without a screen.
#include <QSignalSpy>
#include <QtTest>
#include <climits>
#include <memory>
#include <vector>

#include "app/ui/my_scroll_bar.h"

using namespace zi516;

namespace {

// Zero is fully transparent black in ARGB, which is how the button corners that the button image
// leaves undrawn come out.
constexpr QRgb kTransparent = 0;

// Timers that tick only when the test says so.
struct FakeTimers {
  // Each timer records interval changes in its owner and keeps the tick callback that the bar
  // handed to the factory, so that Fire can run it.
  struct Timer : RepeatTimer {
    Timer(FakeTimers* owner, std::function<void()> tick) : owner(owner), tick(std::move(tick)) {}
    // Clearing `live` on destruction lets a test see whether the bar still holds a timer: after a
    // release, `live` is null only if the bar destroyed its timer.
    ~Timer() override { owner->live = nullptr; }
    // Interval changes are appended after the creation interval, so `intervals.back()` is always
    // the latest interval the bar asked for.
    void SetInterval(int milliseconds) override { owner->intervals.push_back(milliseconds); }
    FakeTimers* owner;
    std::function<void()> tick;
  };

  // The lambda captures `this`, so it records into this FakeTimers. Each call replaces `live`,
  // which means only the most recently created timer can be fired.
  RepeatTimerFactory Factory() {
    return [this](int milliseconds, std::function<void()> tick) -> std::unique_ptr<RepeatTimer> {
      auto timer = std::make_unique<Timer>(this, std::move(tick));
      live = timer.get();
      intervals.push_back(milliseconds);
      ++created;
      return timer;
    };
  }
  // A failed QVERIFY here returns only from Fire; QtTest still records the failure for the running
  // test.
  void Fire() {
    QVERIFY(live);
    live->tick();
  }

  // `live` points at the newest timer, `created` counts the factory calls, and `intervals` holds
  // the creation interval followed by each SetInterval value.
  Timer* live = nullptr;
  int created = 0;
  std::vector<int> intervals;  // at creation, then each change
};

// A shown 200 × 15 bar (0–100, page 10, position 50: thumb 17 long at 91) on fake timers.
struct Bar {
  // The factory is installed before `show`, so every press in a test goes through FakeTimers. The
  // Render call then gives the thumb its length and offset (17 at 91 for a horizontal bar at 50)
  // before any hit test needs them.
  explicit Bar(Qt::Orientation kind = Qt::Horizontal, int position = 50) {
    bar.SetKind(kind);
    bar.resize(kind == Qt::Horizontal ? QSize(200, 15) : QSize(15, 200));
    bar.SetPosition(position);
    bar.SetRepeatTimerFactory(timers.Factory());
    bar.show();
    bar.Render();  // the thumb as the first paint computes it
  }
  // Client point of (along, across).
  QPoint At(int along, int across = 7) const {
    // Across defaults to 7, the middle row of a 15-pixel bar. For a vertical bar the two
    // coordinates swap, so one set of `along` values serves both kinds.
    return bar.Kind() == Qt::Horizontal ? QPoint(along, across) : QPoint(across, along);
  }

  TMyScrollBar bar;
  FakeTimers timers;
  // This spy is declared after `bar`. Members are built in declaration order, so the bar exists
  // when the spy connects to it.
  QSignalSpy changes{&bar, &TMyScrollBar::OnChange};
};

// The bar's pixel at (along, across) of an image rendered with `kind`.
QRgb PixelAt(const QImage& image, Qt::Orientation kind, int along, int across) {
  // Swapping the two coordinates for a vertical image means one horizontal expectation can check
  // both kinds.
  return kind == Qt::Horizontal ? image.pixel(along, across) : image.pixel(across, along);
}

// This bar is never shown and gets no timer factory. It keeps the defaults Min 0 and Max 100, so
// only its size, position and page change the picture.
QImage Rendered(int length, int thickness, int position = 50, int page = 10) {
  TMyScrollBar bar;
  bar.resize(length, thickness);
  bar.SetPosition(position);
  bar.SetPageSize(page);
  return bar.Render();
}

}  // namespace

class TestMyScrollBar : public QObject {
  Q_OBJECT
 private slots:
  void defaultsAndSettersStoreWithoutChecks() {
    TMyScrollBar bar;
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(bar.SmallChange(), 1);
    QCOMPARE(bar.LargeChange(), 10);
    QCOMPARE(bar.Min(), 0);
    QCOMPARE(bar.Max(), 100);
    QCOMPARE(bar.PageSize(), 10);
    QCOMPARE(bar.Kind(), Qt::Horizontal);
    QCOMPARE(bar.PressedPart(), -1);
    QVERIFY(!bar.Repeating());
    // Through the property system, as a form designer sets them; no range is checked.
    QSignalSpy changes(&bar, &TMyScrollBar::OnChange);
    const std::pair<const char*, int> values[] = {{"Position", 500}, {"SmallChange", -3}, {"LargeChange", 0},
                                                  {"Min", 70},       {"Max", -20},        {"PageSize", 1000}};
    for (const auto& [name, value] : values) {
      // QObject::setProperty returns true only for a declared property that accepted the value.
      // The read back shows each out-of-range value is stored unchanged, for example Min 70 above
      // Max -20.
      QVERIFY(bar.setProperty(name, value));
      QCOMPARE(bar.property(name).toInt(), value);
    }
    QVERIFY(bar.setProperty("Kind", QVariant::fromValue(Qt::Vertical)));
    QCOMPARE(bar.Kind(), Qt::Vertical);
    // None of these setters emits OnChange. In the tests below, only mouse steps and drags emit
    // it.
    QCOMPARE(changes.count(), 0);
  }

  // The expected values follow from a track of length − 28 (172 at 200). Thumb = track × page /
  // (max − min), at least 10. Offset = 14 + (track − thumb) × (position − min) / (max − min),
  // truncated. For example, 14 + 155 × 50 / 100 = 91.5 truncates to 91.
  void thumbGeometry_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("thumbLength");
    QTest::addColumn<int>("thumbOffset");
    QTest::newRow("middle") << 200 << 0 << 100 << 10 << 50 << 17 << 91;
    QTest::newRow("page 1: the minimum 10") << 200 << 0 << 100 << 1 << 50 << 10 << 95;
    QTest::newRow("at min") << 200 << 0 << 100 << 10 << 0 << 17 << 14;
    QTest::newRow("at max") << 200 << 0 << 100 << 10 << 100 << 17 << 169;
    QTest::newRow("negative range") << 200 << -50 << 50 << 10 << -50 << 17 << 14;
    // The thumb is 172 / 3 = 57.3, truncated to 57. The offset is 14 + 115 × 1 / 3 = 52.3,
    // truncated to 52.
    QTest::newRow("truncating") << 200 << 0 << 3 << 1 << 1 << 57 << 52;
    // The page equals the range, so the thumb fills the whole 172-pixel track and the offset stays
    // 14 whatever the position.
    QTest::newRow("page is the range") << 200 << 0 << 5 << 5 << 2 << 172 << 14;
    // Thumb longer than the track: (2 - 10) × 33 / 100 truncates toward zero to -2.
    QTest::newRow("short bar") << 30 << 0 << 100 << 10 << 33 << 10 << 12;
    // With 172 × INT_MAX / (2³² − 1) = 85.99 the thumb is 85, and 14 + 87 × 2³¹ / (2³² − 1) gives
    // 57. Both values come out only when neither the range nor the products wrap in 32-bit int.
    QTest::newRow("whole int range") << 200 << INT_MIN << INT_MAX << INT_MAX << 0 << 85 << 57;
  }
  void thumbGeometry() {
    QFETCH(int, length);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, page);
    QFETCH(int, position);
    QFETCH(int, thumbLength);
    QFETCH(int, thumbOffset);
    // ComputeThumb is called as a free function with no widget, so the geometry can be checked
    // apart from painting.
    const ThumbGeometry thumb = ComputeThumb(length, min, max, page, position);
    QCOMPARE(thumb.length, thumbLength);
    QCOMPARE(thumb.offset, thumbOffset);
  }

  // Parts are numbered 0 first button, 1 track before the thumb, 2 thumb, 3 track after, 4 second
  // button. HitPart is given the bar's length and thickness and the thumb as {length, offset}.
  void pressFindsThePart_data() {
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("part");
    QTest::newRow("first button corner") << QPoint(0, 0) << 0;
    // A point one pixel past the button's far edge, in both directions, still counts as the
    // button. Below the bar at across 16, the point falls to the track.
    QTest::newRow("pixel beyond the first button") << QPoint(15, 15) << 0;
    QTest::newRow("below the bar is track") << QPoint(15, 16) << 1;
    QTest::newRow("track before") << QPoint(16, 7) << 1;
    QTest::newRow("just before the thumb") << QPoint(90, 7) << 1;
    QTest::newRow("thumb start") << QPoint(91, 7) << 2;
    QTest::newRow("pixel beyond the thumb") << QPoint(108, 7) << 2;
    QTest::newRow("track after") << QPoint(109, 7) << 3;
    QTest::newRow("just before the second button") << QPoint(184, 7) << 3;
    QTest::newRow("second button") << QPoint(185, 0) << 4;
    // (200, 15) lies one pixel past both far edges of the bar, and it still hits the second
    // button, which starts at 200 − 15 = 185.
    QTest::newRow("bar's end") << QPoint(200, 15) << 4;
  }
  void pressFindsThePart() {
    QFETCH(QPoint, p);
    QFETCH(int, part);
    // {17, 91} is the middle thumb from thumbGeometry: it covers 91 … 107, and 108 still hits it
    // under the same one-pixel rule.
    QCOMPARE(int(HitPart(200, 15, {17, 91}, p)), part);
  }

  // The rendered bar is 200 × 15 at position 50 with page 10, so the thumb covers 91 … 107 and the
  // track runs between the buttons from 15 to 184.
  void drawsTrackButtonsArrowsAndThumb() {
    const QImage image = Rendered(200, 15);
    // Buttons: at thickness 15 the image is drawn as it is, mirrored at the end; the
    // chevrons cover rows 5–9 and columns 3–11; undrawn corners stay transparent.
    for (int i = 0; i < 15; ++i) {
      for (int j = 0; j < 15; ++j) {
        const int r = i - 5, q = j - 3;
        QRgb expected = ScrollButtonPixel(false, i, j);
        // Here 0xFFFFFFFF marks a pixel that the arrow table or the button table leaves undrawn. A
        // drawn chevron pixel wins over the button, and an undrawn button pixel stays transparent.
        if (r >= 0 && r < 5 && q >= 0 && q < 9 && ScrollArrowPixel(r, q) != 0xFFFFFFFF) {
          expected = ScrollArrowPixel(r, q);
        } else if (expected == 0xFFFFFFFF) {
          expected = kTransparent;
        }
        QCOMPARE(image.pixel(i, j), expected);
        // 199 − i mirrors column i into the second button, so both buttons are checked against the
        // same table.
        QCOMPARE(image.pixel(199 - i, j), expected);
      }
    }
    QCOMPARE(image.pixel(0, 0), kTransparent);
    QCOMPARE(image.pixel(14, 0), ScrollButtonPixel(false, 14, 0));  // square at the track
    // Chevron row 0, column 4 lands at (5, 7) in the first button and at 194 = 199 − 5 in the
    // second button.
    QCOMPARE(image.pixel(5, 7), ScrollArrowPixel(0, 4));            // the tip points outwards
    QCOMPARE(image.pixel(194, 7), ScrollArrowPixel(0, 4));
    // Track: outline on the long edges, face between, outside the thumb.
    for (int along : {15, 60, 90, 108, 184}) {
      for (int across = 0; across < 15; ++across) {
        QCOMPARE(image.pixel(along, across), across == 0 || across == 14 ? kTrackOutline : kTrackFace);
      }
    }
    // Thumb 91 … 107: frame, outline, face above the middle, shade below.
    for (int across = 0; across < 15; ++across) {
      QCOMPARE(image.pixel(91, across), kThumbFrame);
      QCOMPARE(image.pixel(107, across), kThumbFrame);
    }
    for (int across = 1; across < 14; ++across) {
      QCOMPARE(image.pixel(92, across), kThumbOutline);
      QCOMPARE(image.pixel(106, across), kThumbOutline);
    }
    // Across the thumb: frame at rows 0 and 14, outline at rows 1 and 13, face at rows 2–6, shade
    // at rows 7–12.
    const QRgb column[15] = {kThumbFrame, kThumbOutline, kThumbFace,  kThumbFace,    kThumbFace,
                             kThumbFace,  kThumbFace,    kThumbShade, kThumbShade,   kThumbShade,
                             kThumbShade, kThumbShade,   kThumbShade, kThumbOutline, kThumbFrame};
    for (int along = 93; along <= 105; ++along) {
      for (int across = 0; across < 15; ++across) QCOMPARE(image.pixel(along, across), column[across]);
    }
  }

  // With page 1 the computed length of 1.72 is raised to 10, and the offset is 14 + 162 × 50 / 100
  // = 95. The thumb therefore covers 95 … 104.
  void minimumThumbIsTenPixels() {
    const QImage image = Rendered(200, 15, 50, 1);
    for (int along = 94; along <= 106; ++along) {
      // Along the thumb, columns 95 and 104 are frame and 96 and 103 are outline. In row 0 the
      // frame runs over the whole thumb, while 94 and 105 show the track.
      const bool frame = along == 95 || along == 104;
      const bool inside = along > 95 && along < 104;
      QCOMPARE(image.pixel(along, 0), frame || inside ? kThumbFrame : kTrackOutline);
      QCOMPARE(image.pixel(along, 3), frame    ? kThumbFrame
                                      : inside ? (along == 96 || along == 103 ? kThumbOutline : kThumbFace)
                                               : kTrackFace);
    }
  }

  // Same length, position and page as Rendered(200, 15), so every pixel must match with its
  // coordinates swapped.
  void verticalBarIsTheHorizontalOneTransposed() {
    const QImage horizontal = Rendered(200, 15);
    TMyScrollBar bar;
    bar.SetKind(Qt::Vertical);
    bar.resize(15, 200);
    bar.SetPosition(50);
    const QImage vertical = bar.Render();
    for (int along = 0; along < 200; ++along)
      for (int across = 0; across < 15; ++across)
        QCOMPARE(PixelAt(vertical, Qt::Vertical, along, across), horizontal.pixel(along, across));
  }

  // The middle columns 3 … 11 of the button image stretched over the thickness; the three
  // edge columns at each side as they are. Thickness 7 has one middle pixel: column 3.
  void buttonStretchesOverTheThickness_data() {
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QList<int>>("middle");
    QTest::newRow("7") << 7 << QList<int>{3};
    QTest::newRow("8") << 8 << QList<int>{3, 11};
    QTest::newRow("11") << 11 << QList<int>{3, 5, 7, 9, 11};
    QTest::newRow("15") << 15 << QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The n = thickness − 6 middle pixels take columns 3 + k × 8 / (n − 1), truncated. At 20, n is
    // 14, and k = 8 gives 3 + 64 / 13, which is 7. When n is 1, only column 3 is used.
    QTest::newRow("20") << 20 << QList<int>{3, 3, 4, 4, 5, 6, 6, 7, 7, 8, 9, 9, 10, 11};
  }
  void buttonStretchesOverTheThickness() {
    QFETCH(int, thickness);
    QFETCH(QList<int>, middle);
    const QImage image = Rendered(200, thickness);
    // Only the along positions 2, 3, 12 and 14 are checked: the chevron covers 5 … 9, so it cannot
    // hide the button there.
    for (int i : {2, 3, 12, 14}) {  // rows the chevron leaves alone, no corners
      for (int j = 0; j < 3; ++j) {
        QCOMPARE(image.pixel(i, j), ScrollButtonPixel(false, i, j));
        // The far edge rows map back to image rows 14 − j, so the bottom three rows of any
        // thickness come from the bottom of the 15-row image.
        QCOMPARE(image.pixel(i, thickness - 1 - j), ScrollButtonPixel(false, i, 14 - j));
      }
      for (int k = 0; k < middle.size(); ++k)
        QCOMPARE(image.pixel(i, 3 + k), ScrollButtonPixel(false, i, middle[k]));
    }
  }

  // Lengths 1, 20 and 29 are shorter than the two 14-pixel button ends plus the 10-pixel minimum
  // thumb (38 in all); 40 just exceeds it.
  void anyThicknessAndLengthPaints() {
    // Thin and short bars overlap their parts; nothing is drawn outside the image.
    for (int thickness = 1; thickness <= 16; ++thickness) {
      for (int length : {1, 20, 29, 40}) {
        const QImage image = Rendered(length, thickness);
        QCOMPARE(image.size(), QSize(length, thickness));
      }
    }
    // At thickness 7, row 3 of the track is still face: position 50 puts the thumb at 91 … 107,
    // well clear of 50.
    QCOMPARE(Rendered(200, 7).pixel(50, 3), kTrackFace);
  }

  void emptyRangeDrawsNoThumbAndStoresNothing_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("max = min") << 0 << 0;
    QTest::newRow("max < min") << 40 << 10;
  }
  void emptyRangeDrawsNoThumbAndStoresNothing() {
    QFETCH(int, min);
    QFETCH(int, max);
    TMyScrollBar bar;
    bar.resize(200, 15);
    bar.SetMin(min);
    bar.SetMax(max);
    // 500 lies far outside the range. An empty range leaves it unclamped, as the check after
    // Render shows.
    bar.SetPosition(500);
    const QImage image = bar.Render();
    for (int along = 15; along < 185; ++along) {
      QCOMPARE(image.pixel(along, 0), kTrackOutline);
      QCOMPARE(image.pixel(along, 7), kTrackFace);
    }
    QCOMPARE(image.pixel(5, 7), ScrollArrowPixel(0, 4));
    QCOMPARE(image.pixel(194, 7), ScrollArrowPixel(0, 4));
    // When max ≤ min, painting neither clamps the position nor lowers the page. The track between
    // the buttons is drawn with no thumb.
    QCOMPARE(bar.Position(), 500);
    QCOMPARE(bar.PageSize(), 10);
  }

  void paintClampsPositionAndLowersPageSize() {
    TMyScrollBar bar;
    bar.resize(200, 15);
    bar.SetPosition(500);
    // Only painting clamps. A test that reads Position straight after a setter sees the raw value.
    QCOMPARE(bar.Position(), 500);  // stored as given until the next paint
    bar.Render();
    QCOMPARE(bar.Position(), 100);
    bar.SetPosition(-7);
    bar.Render();
    QCOMPARE(bar.Position(), 0);
    bar.SetMax(5);
    QCOMPARE(bar.PageSize(), 10);
    bar.Render();
    // The paint lowers a page larger than the range to the range itself (5 here). Thumb = 172 × 5
    // / 5 = 172, the whole track.
    QCOMPARE(bar.PageSize(), 5);
    QCOMPARE(bar.ThumbLength(), 172);
  }

  void pressedButtonUsesThePressedImage() {
    Bar f;
    // Along 3 is inside the first button. The press also steps the position once and starts the
    // repeat timer.
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, f.At(3));
    QImage image = f.bar.Render();
    QCOMPARE(image.pixel(12, 7), ScrollButtonPixel(true, 12, 7));
    // 187 = 199 − 12 is the mirrored column of the second button, which still shows the unpressed
    // image.
    QCOMPARE(image.pixel(187, 7), ScrollButtonPixel(false, 12, 7));
    QVERIFY(ScrollButtonPixel(true, 12, 7) != ScrollButtonPixel(false, 12, 7));
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, f.At(3));
    QCOMPARE(f.bar.Render().pixel(12, 7), ScrollButtonPixel(false, 12, 7));
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, f.At(190));
    image = f.bar.Render();
    QCOMPARE(image.pixel(187, 7), ScrollButtonPixel(true, 12, 7));
    QCOMPARE(image.pixel(12, 7), ScrollButtonPixel(false, 12, 7));
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, f.At(190));
  }

  // Once at the press, after 500 ms, then every 20 ms; OnChange on every step.
  void heldArrowRepeats_data() {
    QTest::addColumn<Qt::Orientation>("kind");
    QTest::addColumn<int>("along");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("positions");
    // SmallChange 1 per step: the first arrow lowers the position and the second raises it.
    QTest::newRow("first arrow") << Qt::Horizontal << 3 << 50 << QList<int>{49, 48, 47, 46};
    QTest::newRow("second arrow, vertical") << Qt::Vertical << 196 << 50 << QList<int>{51, 52, 53, 54};
    // At Min the position stays, yet every step reports a change.
    QTest::newRow("first arrow at min") << Qt::Horizontal << 10 << 0 << QList<int>{0, 0, 0, 0};
    QTest::newRow("second arrow at max") << Qt::Horizontal << 190 << 100 << QList<int>{100, 100, 100, 100};
    // The track after the thumb: +10 until the thumb's middle passes the cursor (at 150).
    QTest::newRow("track after") << Qt::Horizontal << 150 << 50 << QList<int>{60, 70, 80, 90, 90};
    // The thumb midpoint moves 84.5, 68.5, 53.5, 37.5. At 10 the midpoint has passed 40, so
    // further steps stay at 10.
    QTest::newRow("track before, vertical") << Qt::Vertical << 40 << 50 << QList<int>{40, 30, 20, 10, 10};
  }
  void heldArrowRepeats() {
    QFETCH(Qt::Orientation, kind);
    QFETCH(int, along);
    QFETCH(int, start);
    QFETCH(QList<int>, positions);
    Bar f(kind, start);
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, f.At(along));
    // The press itself makes the first step, so positions[0] is checked before any tick.
    QVERIFY(f.bar.Repeating());
    QCOMPARE(f.bar.Position(), positions[0]);
    QCOMPARE(f.changes.count(), 1);
    QCOMPARE(f.changes.at(0).at(0).value<QObject*>(), &f.bar);
    // The one timer is created with a 500 ms first delay. Each tick afterwards sets 20 ms on the
    // same timer, which is why `created` stays 1.
    QCOMPARE(f.timers.intervals, std::vector<int>{500});
    for (int step = 1; step < positions.size(); ++step) {
      f.timers.Fire();
      QCOMPARE(f.bar.Position(), positions[step]);
      QCOMPARE(f.changes.count(), step + 1);
      QCOMPARE(f.timers.intervals.back(), 20);
    }
    QCOMPARE(f.timers.created, 1);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, f.At(along));
    QVERIFY(!f.bar.Repeating());
    // The release destroys the timer, and the fake's destructor clears `live`.
    QVERIFY(!f.timers.live);
    QCOMPARE(f.bar.PressedPart(), -1);
  }

  void repeatStopsMovingWhenTheCursorLeavesTheButton() {
    Bar f;
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, f.At(3));
    // The cursor moves onto the track at 60 while the first button is still held.
    QTest::mouseMove(&f.bar, f.At(60));
    // The timer keeps ticking and OnChange fires (count 2), but the position stays at 49 while the
    // cursor is off the pressed part.
    f.timers.Fire();
    QCOMPARE(f.bar.Position(), 49);
    QCOMPARE(f.changes.count(), 2);
    // (15, 15) is inside the button's inclusive hit area, so stepping resumes and 49 becomes 48.
    QTest::mouseMove(&f.bar, f.At(15, 15));  // back on the button's area, its far corner
    f.timers.Fire();
    QCOMPARE(f.bar.Position(), 48);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, f.At(15, 15));
  }

  void rightButtonDoesNothingAndAnyReleaseEnds() {
    Bar f;
    // Only the left button presses a part. A right press leaves no part pressed, starts no timer
    // and changes nothing.
    QTest::mousePress(&f.bar, Qt::RightButton, {}, f.At(3));
    QCOMPARE(f.bar.PressedPart(), -1);
    QVERIFY(!f.bar.Repeating());
    QCOMPARE(f.bar.Position(), 50);
    QCOMPARE(f.changes.count(), 0);
    QTest::mouseRelease(&f.bar, Qt::RightButton, {}, f.At(3));
    // A right release ends the repeat of a held left button ...
    f.bar.MyMouseDown(Qt::LeftButton, f.At(3));
    QVERIFY(f.bar.Repeating());
    f.bar.MyMouseUp(Qt::RightButton, f.At(3));
    QVERIFY(!f.bar.Repeating());
    QCOMPARE(f.bar.PressedPart(), -1);
    // ... and a drag.
    f.bar.MyMouseDown(Qt::LeftButton, f.At(95));
    QCOMPARE(f.bar.PressedPart(), 2);
    // Any button's release ends a drag as well: the following move leaves the position unchanged.
    f.bar.MyMouseUp(Qt::MiddleButton, f.At(95));
    const int position = f.bar.Position();
    f.bar.MyMouseMove(f.At(150));
    QCOMPARE(f.bar.Position(), position);
  }

  void thumbDragFollowsTheCursorOutsideTheBar() {
    for (Qt::Orientation kind : {Qt::Horizontal, Qt::Vertical}) {
      Bar f(kind);
      // 95 − 91 = 4 becomes the drag offset, so the thumb keeps the same spot under the cursor.
      QTest::mousePress(&f.bar, Qt::LeftButton, {}, f.At(95));  // 4 into the thumb at 91
      QCOMPARE(f.bar.PressedPart(), 2);
      QCOMPARE(f.bar.DragOffset(), 4);
      QVERIFY(!f.bar.Repeating());
      QCOMPARE(f.changes.count(), 0);
      // (along − 4 − 14) × 100 / 155: not clamped by the step, clamped by its repaint.
      const std::pair<QPoint, int> moves[] = {{f.At(120), 65}, {f.At(120, 300), 65}, {f.At(400, -50), 100},
                                              {f.At(-50), 0},  {f.At(18), 0},        {f.At(173), 100}};
      // (120 − 18) × 100 / 155 = 65.8 truncates to 65. Across is ignored, and 400 gives 246, which
      // the repaint clamps to 100. Every move emits OnChange, even when the position repeats a
      // value.
      int count = 0;
      for (const auto& [p, position] : moves) {
        QTest::mouseMove(&f.bar, p);
        QCOMPARE(f.bar.Position(), position);
        QCOMPARE(f.changes.count(), ++count);
      }
      QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, f.At(173));
      // After the release, moves no longer drag.
      QTest::mouseMove(&f.bar, f.At(60));
      QCOMPARE(f.bar.Position(), 100);
      QCOMPARE(f.changes.count(), count);
    }
  }

  // Through the window, as the platform delivers them: the press on the thumb keeps the
  // mouse for the bar while the cursor crosses another control.
  void dragHoldsTheMouseOverOtherControls() {
    // Events here go through the window's QWindow, so Qt's own routing decides which widget gets
    // the moves.
    QWidget window;
    window.resize(400, 100);
    auto* bar = new TMyScrollBar(&window);
    bar->setGeometry(10, 10, 200, 15);
    bar->SetPosition(50);
    auto* other = new TMyScrollBar(&window);
    other->setGeometry(10, 40, 200, 15);
    window.show();
    // The window must be exposed before QTest can deliver events to its QWindow.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bar->Render();
    other->Render();
    QWindow* w = window.windowHandle();
    // The bar sits at (10, 10), so window point (105, 17) is bar point (95, 7) on the thumb.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10 + 95, 17));
    QCOMPARE(bar->PressedPart(), 2);
    // (130, 47) is bar-local (120, 37), which gives 65 as in the drag above. The other bar, under
    // the cursor, records no press.
    QTest::mouseMove(w, QPoint(10 + 120, 47));  // over the other bar
    QCOMPARE(bar->Position(), 65);
    QCOMPARE(other->PressedPart(), -1);
    QTest::mouseMove(w, QPoint(10 + 173, 90));  // over no control
    QCOMPARE(bar->Position(), 100);
    // Bar-local (173, 80) gives 155 × 100 / 155 = 100. The release ends the drag even though it
    // happens off the bar.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10 + 173, 90));
    QCOMPARE(bar->PressedPart(), -1);
    QTest::mouseMove(w, QPoint(10 + 60, 17));
    QCOMPARE(bar->Position(), 100);
  }

  void dragOnABarWithoutTravelDoesNothing() {
    // 38 long: 10 pixels of track, all of them thumb.
    TMyScrollBar bar;
    bar.resize(38, 15);
    // The track is 38 − 28 = 10 pixels, and page 1 still raises the thumb to the 10-pixel minimum,
    // leaving no travel.
    bar.SetPageSize(1);
    bar.Render();
    QCOMPARE(bar.ThumbLength(), 10);
    QSignalSpy changes(&bar, &TMyScrollBar::OnChange);
    // Along 16 is inside the thumb at 14 … 23. With zero travel, the move to 30 leaves position 0
    // and emits no OnChange.
    bar.MyMouseDown(Qt::LeftButton, QPoint(16, 7));
    QCOMPARE(bar.PressedPart(), 2);
    bar.MyMouseMove(QPoint(30, 7));
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(changes.count(), 0);
  }
};

// QTEST_MAIN creates the application that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestMyScrollBar)
#include "tst_my_scroll_bar.moc"
