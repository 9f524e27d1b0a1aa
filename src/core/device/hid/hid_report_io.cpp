/*
 * Holds pure helpers of the hidapi backend. They locate and read a hidraw node's report
 * descriptor, choose which descriptor source to parse, and copy one input read into a fixed
 * 64-byte body. The backend reads the file named by SysfsDescriptorPath and passes
 * ReadDescriptorFromNode as the lazy fallback to InputReportInfoOf. It uses CopyInputBody on every
 * read.
 */
#include "core/device/hid/hid_report_io.h"

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace zi516 {

std::string SysfsDescriptorPath(const std::string& devicePath) {
  const auto slash = devicePath.rfind('/');
  const std::string node = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
  constexpr size_t kPrefix = 6;  // "hidraw"
  // The node name must be "hidraw" followed by at least one digit and nothing else:
  // "/dev/hidraw12" passes, while "/dev/hidraw" and "hidraw3a" give an empty path.
  if (node.size() <= kPrefix || node.compare(0, kPrefix, "hidraw") != 0 ||
      node.find_first_not_of("0123456789", kPrefix) != std::string::npos)
    return {};
  return "/sys/class/hidraw/" + node + "/device/report_descriptor";
}

std::optional<InputReportInfo> InputReportInfoOf(const DescriptorBytes& sysfs,
                                                 const std::function<DescriptorBytes()>& fromNode) {
  // An empty sysfs file counts as unreadable, so the node is tried instead.
  if (sysfs && !sysfs->empty()) return ParseInputReportInfo(*sysfs);
  const DescriptorBytes node = fromNode ? fromNode() : std::nullopt;
  if (!node || node->empty()) return std::nullopt;
  return ParseInputReportInfo(*node);
}

#ifdef __linux__
DescriptorBytes ReadDescriptorFromNode(const std::string& devicePath) {
  // Read-only and non-blocking: only the ioctls are used, never a report.
  const int fd = ::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DescriptorBytes out;
  int size = 0;
  // HID_MAX_DESCRIPTOR_SIZE bounds the size because hidraw_report_descriptor's value buffer holds
  // no more. A failing ioctl leaves the result nullopt.
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
      out.emplace(descriptor.value, descriptor.value + descriptor.size);
  }
  ::close(fd);
  return out;
}
#endif

size_t CopyInputBody(std::span<const uint8_t> read, bool usesReportIds,
                     std::span<uint8_t, kReportBodySize> body) {
  // A 65-byte read skips its leading ID and takes 64 bytes. A 64-byte read without report IDs is
  // taken whole. A 10-byte read with IDs takes 9 bytes and zeroes the other 55. The emptiness test
  // keeps the subtraction below from underflowing.
  const size_t skip = (!read.empty() && (usesReportIds || read.size() > kReportBodySize)) ? 1 : 0;
  const size_t len = std::min(read.size() - skip, kReportBodySize);
  if (len) std::memcpy(body.data(), read.data() + skip, len);
  std::fill(body.begin() + static_cast<std::ptrdiff_t>(len), body.end(), uint8_t{0});
  return len;
}

}  // namespace zi516
