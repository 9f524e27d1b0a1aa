// The backend for real devices: hidapi for enumeration and I/O; the input report length
// from the report descriptor in sysfs on Linux and from the HID capabilities on Windows.
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/device/hid/hid_device.h"
#include "core/device/hid/hid_report_io.h"
#include "core/device/hid/report_descriptor.h"

#ifdef _WIN32
#include <windows.h>
// clang-format off
#include <hidsdi.h>
#include <hidpi.h>
// clang-format on
#ifdef _MSC_VER
#pragma comment(lib, "hid.lib")
#endif
#endif

namespace zi516 {
namespace {

struct ReportLayout {
  uint16_t inputReportLength = 0;
  bool usesReportIds = false;
};

#ifdef _WIN32
ReportLayout LayoutForPath(const std::string& path) {
  ReportLayout layout;
  // Zero access rights: the capabilities can be read even from a device another process
  // has opened exclusively (keyboards, mice).
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return layout;
  PHIDP_PREPARSED_DATA pp = nullptr;
  if (HidD_GetPreparsedData(h, &pp)) {
    HIDP_CAPS caps{};
    if (HidP_GetCaps(pp, &caps) == HIDP_STATUS_SUCCESS) layout.inputReportLength = caps.InputReportByteLength;
    HidD_FreePreparsedData(pp);
  }
  CloseHandle(h);
  // hidapi on Windows strips a report ID of 0 from input reports; a read longer than the
  // body then means the device numbers its reports (see ReadReport).
  return layout;
}
#else
// hidapi's hidraw paths are "/dev/hidrawN"; the descriptor of that node is in sysfs.
ReportLayout LayoutForPath(const std::string& path) {
  ReportLayout layout;
  const std::string file = SysfsDescriptorPath(path);
  if (file.empty()) return layout;
  std::ifstream in(file, std::ios::binary);
  if (!in) return layout;
  constexpr size_t kMaxDescriptor = 4096;  // the kernel's limit for one report descriptor
  std::vector<uint8_t> bytes(kMaxDescriptor);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (auto info = ParseInputReportInfo(bytes)) {
    layout.inputReportLength = info->inputReportLength;
    layout.usesReportIds = info->usesReportIds;
  }
  return layout;
}
#endif

std::string ToUtf8(const wchar_t* w) {
  std::string out;
  if (!w) return out;
  for (; *w; ++w) {
    uint32_t c = static_cast<uint32_t>(*w);
    if constexpr (sizeof(wchar_t) == 2) {
      // UTF-16 surrogate pair.
      if (c >= 0xD800 && c < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(w[1]) - 0xDC00);
        ++w;
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class HidapiDevice final : public HidDevice {
 public:
  HidapiDevice(hid_device* handle, HidDeviceInfo info, bool usesReportIds)
      : handle_(handle), info_(std::move(info)), usesReportIds_(usesReportIds) {}
  ~HidapiDevice() override { hid_close(handle_); }

  bool WriteReport(std::span<const uint8_t, kReportSize> report) override {
    const int n = hid_write(handle_, report.data(), report.size());
    return n >= static_cast<int>(kReportSize);
  }

  ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) override {
    uint8_t buf[kReportSize + 1];
    const int n = hid_read_timeout(handle_, buf, sizeof buf, timeoutMs);
    if (n < 0) return ReadResult::Failed;
    if (n == 0) return ReadResult::Timeout;
    CopyInputBody({buf, static_cast<size_t>(n)}, usesReportIds_, body);
    return ReadResult::Report;
  }

  const HidDeviceInfo& Info() const override { return info_; }

 private:
  hid_device* handle_;
  HidDeviceInfo info_;
  bool usesReportIds_;
};

class HidapiBackend final : public HidBackend {
 public:
  HidapiBackend() { ok_ = hid_init() == 0; }

  std::vector<HidDeviceInfo> Enumerate() override {
    std::vector<HidDeviceInfo> out;
    if (!ok_) return out;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
      HidDeviceInfo info;
      info.path = d->path ? d->path : "";
      info.vendorId = d->vendor_id;
      info.productId = d->product_id;
      info.product = ToUtf8(d->product_string);
      // Read for every device so that listings can tell why one is not the instrument.
      info.inputReportLength = LayoutForPath(info.path).inputReportLength;
      out.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    std::stable_sort(out.begin(), out.end(),
                     [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; });
    return out;
  }

  std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) override {
    if (!ok_ || info.path.empty()) return nullptr;
    hid_device* h = hid_open_path(info.path.c_str());
    if (!h) return nullptr;
    const ReportLayout layout = LayoutForPath(info.path);
    HidDeviceInfo actual = info;
    actual.inputReportLength = layout.inputReportLength;
    return std::make_unique<HidapiDevice>(h, std::move(actual), layout.usesReportIds);
  }

 private:
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<HidBackend> CreateHidapiBackend() { return std::make_unique<HidapiBackend>(); }

}  // namespace zi516
