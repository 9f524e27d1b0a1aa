#pragma once
// Small pure pieces of the hidapi backend, kept apart so they can be tested without a device.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/device/hid/hid_device.h"
#include "core/device/hid/report_descriptor.h"

namespace zi516 {

// The sysfs file holding the report descriptor of a hidraw node: "/dev/hidraw3" →
// "/sys/class/hidraw/hidraw3/device/report_descriptor". Empty when `devicePath` does not
// end in "hidraw" followed by a number.
std::string SysfsDescriptorPath(const std::string& devicePath);

using DescriptorBytes = std::optional<std::vector<uint8_t>>;

// The input report layout from a device's report descriptor: the one read from sysfs
// (`sysfs`) when that was readable and not empty; otherwise the one `fromNode` reads from
// the device node itself, which works where sysfs is hidden (sandboxes, containers) and
// is called only then. nullopt when no descriptor was had or it does not parse.
std::optional<InputReportInfo> InputReportInfoOf(const DescriptorBytes& sysfs,
                                                 const std::function<DescriptorBytes()>& fromNode);

#ifdef __linux__
// The report descriptor of the hidraw node `devicePath` through the HIDIOCGRDESC ioctl.
// nullopt when the node cannot be opened or is not a hidraw node.
DescriptorBytes ReadDescriptorFromNode(const std::string& devicePath);
#endif

// Stores the body of one input report that a read delivered in `read` (what hidapi gives:
// the report ID first only for devices that number their reports) into `body`, zero-
// filling what the read did not cover. A read longer than a body means a report ID leads.
// Returns the number of body bytes taken from the read.
size_t CopyInputBody(std::span<const uint8_t> read, bool usesReportIds,
                     std::span<uint8_t, kReportBodySize> body);

}  // namespace zi516
