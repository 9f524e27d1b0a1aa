#pragma once
// The firmware update's pieces that the main window holds: where the release comes from
// and how the transfer waits. The procedure itself is TfmMother::menuUpdateClick.
#include <QString>

#include "core/firmware/firmware_transfer.h"

namespace zi516 {

// The running program's executable, whose package carries the firmware release.
QString ProgramExecutablePath();

// Real waits that let the windows repaint (device messages wait: the main window defers
// them while an update runs), TickCount, and the nonce generator.
FirmwarePacing ProgramUpdatePacing();

}  // namespace zi516
