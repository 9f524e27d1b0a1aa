#pragma once
// The one device interface of the core. The hidapi backend (real instruments) and the
// simulated instrument both implement it; nothing above this interface knows which one
// it talks to.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zi516 {

inline constexpr size_t kReportSize = 65;      // one HID report including the report-ID byte
inline constexpr size_t kReportBodySize = 64;  // the part after the report ID

// The named lock held by whichever program reads a real instrument; of several running
// programs, only its holder reads.
inline constexpr const char* kInstrumentLockName = "516";

struct HidDeviceInfo {
  std::string path;  // backend-specific, stable while the device stays attached
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t inputReportLength = 0;  // bytes of one input report, report-ID byte included; 0 if unknown
  std::string product;             // product string, may be empty
  // False when the device is attached but this user may not open it (Linux: the hidraw
  // node's access rights). Checked for devices with the instrument's identifiers only.
  bool accessible = true;
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Writes one output report: `report[0]` is the report ID (0), then 64 bytes.
  // True only when the whole report was accepted by the device.
  virtual bool WriteReport(std::span<const uint8_t, kReportSize> report) = 0;

  enum class ReadResult {
    Report,   // `body` holds one 64-byte report body
    Timeout,  // no report within the timeout; the device is still there
    Failed,   // the device is gone or the read failed; further reads will fail too
  };
  // Waits at most `timeoutMs` (negative: no limit) for one input report and stores its 64
  // bytes after the report ID in `body`; returns as soon as a report is there. One thread
  // may read while one other thread writes: each backend keeps the two apart (the hidapi
  // backend through a handle of its own for each: hidapi's read and write both free and
  // replace their handle's last-error text, on Linux and in its Windows backend alike, so
  // two threads on one handle could free it twice). Reads from several threads, or writes
  // from several, are not supported.
  virtual ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) = 0;

  virtual const HidDeviceInfo& Info() const = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // The HID devices attached now, in a stable order.
  virtual std::vector<HidDeviceInfo> Enumerate() = 0;

  // Opens a device from Enumerate(); null when it cannot be opened (gone, no access).
  // The device's Info() tells what was opened, taken from the open device where the
  // backend can (identifiers, report length): a list entry may be stale, and its path
  // may belong to another device by now. Callers check it before they use the device.
  virtual std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) = 0;

  // A backend that learns of arrivals and removals itself (the simulated instrument) calls
  // `onChange` from any thread when the set of devices may have changed. Backends that
  // rely on the platform's notifications ignore it.
  virtual void SetChangeCallback(std::function<void()> onChange) { (void)onChange; }

  // The lock a program takes while it reads this backend's instrument. Real devices share
  // kInstrumentLockName; a backend whose instrument is not the real one (the simulated
  // instrument) names a lock of its own, so using it never locks the real one out.
  virtual std::string InstrumentLockName() const { return kInstrumentLockName; }
};

// True when this build has the hidapi backend; a build without hidapi (ZI516_HID off, as
// the cross build for Windows) has no way to reach real instruments.
#ifdef ZI516_NO_HID
inline constexpr bool kHidapiBuilt = false;
#else
inline constexpr bool kHidapiBuilt = true;
#endif

// The backend for real devices, through hidapi. Not defined when kHidapiBuilt is false.
std::unique_ptr<HidBackend> CreateHidapiBackend();

}  // namespace zi516
