#pragma once
// What to tell a user whose instrument is attached but may not be opened: on Linux the
// hidraw node is root's until a udev rule gives it to the user.
#include <string>

namespace zi516 {

// The rule line shipped as 70-zi516.rules (resources/linux).
inline constexpr const char* kUdevRule =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"c251\", ATTRS{idProduct}==\"0516\", TAG+=\"uaccess\", "
    "GROUP=\"plugdev\", MODE=\"0660\"";

// One shell command that installs the rule and applies it to the attached instrument.
std::string UdevRuleInstallCommand();

// The message for an instrument at `path` that this user may not open, with the command.
std::string NoAccessHint(const std::string& path);

}  // namespace zi516
