// The backend for real devices: hidapi for enumeration and I/O; the input report length
// from the report descriptor on Linux (sysfs, else the node's HIDIOCGRDESC ioctl) and from
// the HID capabilities on Windows.
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/base/protocol_constants.h"
#include "core/device/hid/hid_device.h"
#include "core/device/hid/hid_report_io.h"
#include "core/device/hid/report_descriptor.h"

#ifdef _WIN32
#include "core/device/hid/windows_hid.h"
#ifdef _MSC_VER
#pragma comment(lib, "hid.lib")
#endif
#else
#include <unistd.h>
#endif

namespace zi516 {
namespace {

struct ReportLayout {
  uint16_t inputReportLength = 0;
  bool usesReportIds = false;
};

// LayoutForPath(path, mayOpenDevice): the input report layout of a device; zeros when
// unknown. `mayOpenDevice` allows opening the device itself to learn it; enumeration allows
// it only for devices with the instrument's identifiers, since opening every HID device is
// slow on Windows and needless elsewhere.

#ifdef _WIN32
ReportLayout LayoutForPath(const std::string& path, bool mayOpenDevice) {
  ReportLayout layout;
  if (!mayOpenDevice) return layout;
  // Zero access rights: the capabilities can be read even from a device another process
  // has opened exclusively (keyboards, mice).
  HANDLE h =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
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
// hidapi's hidraw paths are "/dev/hidrawN". The descriptor comes from sysfs (for every
// device: it opens none); where sysfs is hidden, from the node itself.
ReportLayout LayoutForPath(const std::string& path, bool mayOpenDevice) {
  ReportLayout layout;
  DescriptorBytes sysfs;
  if (const std::string file = SysfsDescriptorPath(path); !file.empty()) {
    if (std::ifstream in(file, std::ios::binary); in) {
      constexpr size_t kMaxDescriptor = 4096;  // the kernel's limit for one report descriptor
      sysfs.emplace(kMaxDescriptor);
      in.read(reinterpret_cast<char*>(sysfs->data()), static_cast<std::streamsize>(sysfs->size()));
      sysfs->resize(static_cast<size_t>(in.gcount()));
    }
  }
  const auto fromNode = [&]() -> DescriptorBytes {
    return mayOpenDevice ? ReadDescriptorFromNode(path) : std::nullopt;
  };
  if (auto info = InputReportInfoOf(sysfs, fromNode)) {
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

// Reads go through one handle and writes through another. hidapi (0.13 at least) keeps
// one error text per handle and replaces it on every failing call without a lock, so a
// read on the reader thread and a write on the UI thread through one handle could free the
// same text twice (a failed write during an unplug). With a handle each, no hidapi state is
// shared between the two threads. Each open handle gets its own copy of every input
// report; the write handle's copies are never read and the system drops them when its
// small queue is full.
class HidapiDevice final : public HidDevice {
 public:
  HidapiDevice(hid_device* reader, hid_device* writer, HidDeviceInfo info, bool usesReportIds)
      : reader_(reader), writer_(writer), info_(std::move(info)), usesReportIds_(usesReportIds) {}
  ~HidapiDevice() override {
    hid_close(writer_);
    hid_close(reader_);
  }

  bool WriteReport(std::span<const uint8_t, kReportSize> report) override {
    const int n = hid_write(writer_, report.data(), report.size());
    return n >= static_cast<int>(kReportSize);
  }

  ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) override {
    uint8_t buf[kReportSize + 1];
    const int n = hid_read_timeout(reader_, buf, sizeof buf, timeoutMs);
    if (n < 0) return ReadResult::Failed;
    if (n == 0) return ReadResult::Timeout;
    CopyInputBody({buf, static_cast<size_t>(n)}, usesReportIds_, body);
    return ReadResult::Report;
  }

  const HidDeviceInfo& Info() const override { return info_; }

 private:
  hid_device* reader_;
  hid_device* writer_;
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
      const bool mayBeInstrument =
          d->vendor_id == kInstrumentVendorId && d->product_id == kInstrumentProductId;
      info.inputReportLength = LayoutForPath(info.path, mayBeInstrument).inputReportLength;
#ifndef _WIN32
      if (mayBeInstrument) info.accessible = ::access(info.path.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
#endif
      out.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    std::stable_sort(out.begin(), out.end(),
                     [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; });
    return out;
  }

  std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) override {
    if (!ok_ || info.path.empty()) return nullptr;
    // Two handles: see HidapiDevice.
    hid_device* reader = hid_open_path(info.path.c_str());
    if (!reader) return nullptr;
    hid_device* writer = hid_open_path(info.path.c_str());
    if (!writer) {
      hid_close(reader);
      return nullptr;
    }
    // What was opened, from the open handle rather than from the list, which may be a
    // second old: the device listed may have gone and another taken its path since (Linux
    // reuses hidraw numbers). Without those facts the device is not taken.
    const hid_device_info* opened = hid_get_device_info(reader);
    if (!opened) {
      hid_close(writer);
      hid_close(reader);
      return nullptr;
    }
    const ReportLayout layout = LayoutForPath(info.path, true);
    HidDeviceInfo actual = info;
    actual.vendorId = opened->vendor_id;
    actual.productId = opened->product_id;
    if (opened->product_string) actual.product = ToUtf8(opened->product_string);
    actual.inputReportLength = layout.inputReportLength;
    return std::make_unique<HidapiDevice>(reader, writer, std::move(actual), layout.usesReportIds);
  }

 private:
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<HidBackend> CreateHidapiBackend() { return std::make_unique<HidapiBackend>(); }

}  // namespace zi516
