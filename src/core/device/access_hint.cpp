/*
 * Builds the text shown for an instrument that is attached but not openable: a sudo command that
 * writes kUdevRule into the rules file, then reloads udev and re-triggers it, appended to a
 * message naming the device path.
 */
#include "core/device/access_hint.h"

namespace zi516 {

std::string UdevRuleInstallCommand() {
  return std::string("echo '") + kUdevRule +
         "' | sudo tee /etc/udev/rules.d/70-zi516.rules && sudo udevadm control --reload && sudo udevadm "
         "trigger";
}

std::string NoAccessHint(const std::string& path) {
  return "the instrument is attached (" + path +
         ") but this user may not open it. Install the access rule once (the instrument is then "
         "opened without re-plugging):\n  " +
         UdevRuleInstallCommand();
}

}  // namespace zi516
