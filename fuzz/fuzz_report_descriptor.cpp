// A HID report descriptor as a device hands it over (sysfs, or the HIDIOCGRDESC ioctl): the
// parser must end, stay inside the bytes and give the same answer for the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/device/hid/report_descriptor.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  // A copy of exactly the given length, so that a read past its end is caught.
  const std::vector<uint8_t> descriptor(data, data + size);
  const auto info = ParseInputReportInfo(descriptor);
  const auto again = ParseInputReportInfo(descriptor);
  Check(info.has_value() == again.has_value());
  if (!info) return 0;
  Check(info->inputReportLength == again->inputReportLength && info->usesReportIds == again->usesReportIds);
  return 0;
}
