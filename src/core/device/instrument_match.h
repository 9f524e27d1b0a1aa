#pragma once
// Recognising the instrument among the attached HID devices.
#include <vector>

#include "core/base/protocol_constants.h"
#include "core/device/hid/hid_device.h"

namespace zi516 {

// True exactly when the device has the instrument's vendor and product IDs and 65-byte
// input reports (report-ID byte included).
inline bool MatchInstrument(const HidDeviceInfo& d) {
  return d.vendorId == kInstrumentVendorId && d.productId == kInstrumentProductId &&
         d.inputReportLength == kInstrumentInputReportLength;
}

// The first device in `devices` that MatchInstrument accepts; null when none does.
inline const HidDeviceInfo* FindInstrument(const std::vector<HidDeviceInfo>& devices) {
  for (const auto& d : devices)
    if (MatchInstrument(d)) return &d;
  return nullptr;
}

}  // namespace zi516
