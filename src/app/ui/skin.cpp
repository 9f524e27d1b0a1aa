/*
 * Restyles every descendant widget of a form by class. A fixed table maps each class name to a
 * font rule and a list of named values. SkinApplier takes the first row whose class the widget
 * inherits, and Apply sets that row's font and then its values in table order. Most values are
 * read from the given options at apply time, so applying again after the options change picks up
 * the new colours. A few values are computed from the widget itself, such as its current height or
 * background colour.
 */
#include "app/ui/skin.h"

#include <QFont>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/ui/fonts.h"

namespace zi516 {

namespace {

// Set replaces the whole font, NameOnly swaps only the family and keeps size and style,
// CaptionFont stores a font as a property without changing the widget's own font, and None leaves
// the font alone.
enum class FontRule { Set, NameOnly, CaptionFont, None };

struct Assignment {
  const char* property;
  std::function<QVariant(const TOptions&, const QWidget&)> value;
};

struct Row {
  const char* className;
  FontRule font;
  std::vector<Assignment> properties;
};

// Captures a pointer to a colour member, so one helper serves every colour field.
auto Opt(QColor TOptions::*field) {
  return [field](const TOptions& o, const QWidget&) { return QVariant(o.*field); };
}
QVariant HotTrackOf(const TOptions& o, const QWidget&) { return o.HotTrack; }
// Converted to int so the enum can travel in a QVariant.
QVariant TextStyleOf(const TOptions& o, const QWidget&) { return int(o.TextStyle); }
auto Constant(QVariant v) {
  return [v](const TOptions&, const QWidget&) { return v; };
}

const std::vector<Row>& Table() {
  static const std::vector<Row> rows = {
      {"TRzMemo",
       FontRule::Set,
       {{"FrameColor", Opt(&TOptions::FrameColor)}, {"FrameVisible", Constant(true)}}},
      {"TRzColorEdit",
       FontRule::Set,
       {{"FrameColor", Opt(&TOptions::FrameColor)},
        {"FrameVisible", Constant(true)},
        {"FlatButtons", Constant(true)}}},
      {"TRzPageControl",
       FontRule::Set,
       {{"FlatColor", Opt(&TOptions::FrameColor)}, {"HotTrackColor", Opt(&TOptions::HotTrackColor)}}},
      {"TRzGroupBox", FontRule::Set, {{"FlatColor", Opt(&TOptions::FlatColor)}}},
      {"TRzGroup", FontRule::CaptionFont, {}},
      {"TRzRadioGroup",
       FontRule::Set,
       {{"ItemHotTrack", HotTrackOf},
        {"ItemFrameColor", Opt(&TOptions::FrameColor)},
        {"FlatColor", Opt(&TOptions::FlatColor)},
        {"ItemHotTrackColor", Opt(&TOptions::HotTrackColor)},
        {"TextStyle", TextStyleOf}}},
      {"TRzDialogButtons",
       FontRule::Set,
       {{"HotTrack", HotTrackOf},
        {"ButtonFrameColor", Opt(&TOptions::FrameColor)},
        {"HotTrackColor", Opt(&TOptions::HotTrackColor)}}},
      {"TRzBitBtn",
       FontRule::None,
       {{"TextStyle", TextStyleOf},
        {"HotTrack", HotTrackOf},
        {"Margin", Constant(0)},
        {"Spacing", Constant(0)},
        {"FrameColor", Opt(&TOptions::FrameColor)},
        {"HotTrackColor", Opt(&TOptions::HotTrackColor)}}},
      {"TRzRadioButton",
       FontRule::Set,
       {{"TextStyle", TextStyleOf},
        {"HotTrack", HotTrackOf},
        {"FrameColor", Opt(&TOptions::FrameColor)},
        {"HotTrackColor", Opt(&TOptions::HotTrackColor)},
        {"Height", Constant(17)}}},
      {"TRzCheckBox",
       FontRule::Set,
       {{"TextStyle", TextStyleOf},
        {"HotTrack", HotTrackOf},
        {"FrameColor", Opt(&TOptions::FrameColor)},
        {"HotTrackColor", Opt(&TOptions::HotTrackColor)},
        {"Height", [](const TOptions&, const QWidget& w) { return std::max(w.height(), 17); }}}},
      {"TRzLabel",
       FontRule::NameOnly,
       {{"TextStyle", TextStyleOf},
        {"ShadowColor",
         [](const TOptions&, const QWidget& w) { return QVariant(w.palette().color(w.backgroundRole())); }}}},
  };
  return rows;
}

void Apply(const Row& row, QWidget& w, const TOptions& options) {
  const QString song = QString::fromUtf8(kSongTi);
  switch (row.font) {
    case FontRule::Set:
      w.setFont(DesignFont(song, 14));
      break;
    case FontRule::NameOnly: {
      QFont f = w.font();
      f.setFamily(song);
      w.setFont(f);
      break;
    }
    case FontRule::CaptionFont: {
      QFont f = DesignFont(song, 14);
      // A name the widget does not declare becomes a dynamic property, which is how Qt's
      // setProperty behaves.
      w.setProperty("CaptionFont", f);
      w.setProperty("CaptionFontColor", QColor(Qt::red));
      break;
    }
    case FontRule::None:
      break;
  }
  for (const Assignment& a : row.properties) {
    const QVariant v = a.value(options, w);
    // Height is not set as a property; the widget is resized instead, keeping its width.
    if (qstrcmp(a.property, "Height") == 0) {
      w.resize(w.width(), v.toInt());
    } else {
      w.setProperty(a.property, v);
    }
  }
}

}  // namespace

// Created on first use and shared by every caller.
TOptions& Options() {
  static TOptions options;
  return options;
}

void SkinApplier(QObject* form, const TOptions& options) {
  if (form == nullptr) return;
  // findChildren searches recursively, so widgets nested in panels and group boxes are restyled
  // too.
  for (QWidget* w : form->findChildren<QWidget*>()) {
    for (const Row& row : Table()) {
      if (w->inherits(row.className)) {
        Apply(row, *w, options);
        break;  // the classes are unrelated: one row at most
      }
    }
  }
}

}  // namespace zi516
