#pragma once
// SkinApplier: the look settings of the options record copied into the styled control
// classes found on a form, as a table of data. No window of this program contains those
// classes, so on our windows it changes nothing; it acts on any form that does.
#include <QColor>
#include <QObject>

namespace zi516 {

enum class TTextStyle { tsNormal, tsRaised, tsRecessed, tsShadow };

// The application-wide look settings; all zero (false, black, tsNormal) and never changed.
struct TOptions {
  bool HotTrack = false;
  QColor HotTrackColor{0, 0, 0};
  QColor FlatColor{0, 0, 0};
  QColor FrameColor{0, 0, 0};
  TTextStyle TextStyle = TTextStyle::tsNormal;
};

// The one options record, created zeroed at first use.
TOptions& Options();

// Styles every widget that `form` holds whose class is (or derives from) one of the table's
// classes, matched by Qt class name ("TRzCheckBox" …): font "宋体" 14 px first, then the
// row's properties, set as Qt properties of those names.
void SkinApplier(QObject* form, const TOptions& options = Options());

}  // namespace zi516
