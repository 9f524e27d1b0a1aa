#pragma once
// The program's own icon: the hand-held tester sending infrared, drawn in code at each size
// so that small sizes stay crisp rather than scaled down.
#include <QIcon>
#include <QImage>
#include <QList>

namespace zi516 {

// The sizes the icon carries, in pixels, smallest first.
const QList<int> &ProgramIconSizes();

// The icon drawn at `size` × `size` pixels on a transparent background (any size ≥ 16;
// smaller sizes are drawn as 16 and scaled).
QImage DrawProgramIcon(int size);

// The icon with one picture for each of ProgramIconSizes().
QIcon ProgramIcon();

}  // namespace zi516
