#pragma once
// Small pure pieces of the hidapi backend, kept apart so they can be tested without a device.
#include <cstdint>
#include <span>
#include <string>

#include "core/device/hid/hid_device.h"

namespace zi516 {

// The sysfs file holding the report descriptor of a hidraw node: "/dev/hidraw3" →
// "/sys/class/hidraw/hidraw3/device/report_descriptor". Empty when `devicePath` does not
// end in "hidraw" followed by a number.
std::string SysfsDescriptorPath(const std::string& devicePath);

// Stores the body of one input report that a read delivered in `read` (what hidapi gives:
// the report ID first only for devices that number their reports) into `body`, zero-
// filling what the read did not cover. A read longer than a body means a report ID leads.
// Returns the number of body bytes taken from the read.
size_t CopyInputBody(std::span<const uint8_t> read, bool usesReportIds, std::span<uint8_t, kReportBodySize> body);

}  // namespace zi516
