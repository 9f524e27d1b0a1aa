#include "core/device/hid/hid_report_io.h"

#include <algorithm>
#include <cstring>

namespace zi516 {

std::string SysfsDescriptorPath(const std::string& devicePath) {
  const auto slash = devicePath.rfind('/');
  const std::string node = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
  constexpr size_t kPrefix = 6;  // "hidraw"
  if (node.size() <= kPrefix || node.compare(0, kPrefix, "hidraw") != 0 ||
      node.find_first_not_of("0123456789", kPrefix) != std::string::npos)
    return {};
  return "/sys/class/hidraw/" + node + "/device/report_descriptor";
}

size_t CopyInputBody(std::span<const uint8_t> read, bool usesReportIds, std::span<uint8_t, kReportBodySize> body) {
  const size_t skip = (!read.empty() && (usesReportIds || read.size() > kReportBodySize)) ? 1 : 0;
  const size_t len = std::min(read.size() - skip, kReportBodySize);
  if (len) std::memcpy(body.data(), read.data() + skip, len);
  std::fill(body.begin() + static_cast<std::ptrdiff_t>(len), body.end(), uint8_t{0});
  return len;
}

}  // namespace zi516
