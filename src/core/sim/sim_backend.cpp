/*
 * Exposes a simulated instrument through the HID backend interface: the backend owns a shared
 * SimInstrument, lists it while it is plugged, and hands out SimDevice handles that forward every
 * report to the instrument together with the session current at open.
 */
#include "core/sim/sim_backend.h"

#include "core/base/protocol_constants.h"

namespace zi516::sim {

namespace {

HidDeviceInfo SimDeviceInfo() {
  HidDeviceInfo info;
  info.path = kSimDevicePath;
  info.vendorId = kInstrumentVendorId;
  info.productId = kInstrumentProductId;
  info.inputReportLength = static_cast<uint16_t>(kReportSize);
  info.product = "ZI-516 (simulated)";
  return info;
}

// A handle on the instrument for one session: once the instrument is unplugged (or
// restarts) the handle stays dead, as a real device handle does.
class SimDevice final : public HidDevice {
 public:
  SimDevice(std::shared_ptr<SimInstrument> instrument, uint64_t session)
      : instrument_(std::move(instrument)), session_(session), info_(SimDeviceInfo()) {}

  bool WriteReport(std::span<const uint8_t, kReportSize> report) override {
    // The session taken at open is what lets the instrument treat this handle as dead after an
    // unplug or restart.
    return instrument_->HostWrite(session_, report);
  }
  ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) override {
    return instrument_->HostRead(session_, body, timeoutMs);
  }
  const HidDeviceInfo& Info() const override { return info_; }

 private:
  std::shared_ptr<SimInstrument> instrument_;
  uint64_t session_;
  HidDeviceInfo info_;
};

}  // namespace

SimBackend::SimBackend(std::shared_ptr<SimClock> clock, SimOptions options)
    : instrument_(std::make_shared<SimInstrument>(std::move(clock), options)) {}

// Handles may keep the shared instrument alive past the backend, so the callback is cleared to
// stop it calling the caller's function afterwards.
SimBackend::~SimBackend() { instrument_->SetChangeCallback(nullptr); }

std::vector<HidDeviceInfo> SimBackend::Enumerate() {
  if (!instrument_->Plugged()) return {};
  HidDeviceInfo info = SimDeviceInfo();
  // A NoAccess refusal still lists the device, marked not accessible; Open below refuses every
  // refusal other than None.
  info.accessible = refusal_ != OpenRefusal::NoAccess;
  return {info};
}

std::unique_ptr<HidDevice> SimBackend::Open(const HidDeviceInfo& info) {
  if (info.path != kSimDevicePath || refusal_ != OpenRefusal::None) return nullptr;
  const uint64_t session = instrument_->Session();
  // A session of 0 means the instrument offers none at the moment, so no handle is made.
  if (session == 0) return nullptr;
  ++opens_;
  return std::make_unique<SimDevice>(instrument_, session);
}

void SimBackend::SetChangeCallback(std::function<void()> onChange) {
  instrument_->SetChangeCallback(std::move(onChange));
}

SimOptions DemoOptions() {
  SimOptions o;
  o.codeIntervalMinMs = 1000;
  o.codeIntervalMaxMs = 2000;
  o.logIntervalMinMs = 8000;
  o.logIntervalMaxMs = 20000;
  o.waveformIntervalMs = 250;
  o.rebootAfterUpdateMs = 1500;
  o.hostReportIntervalMs = 1;
  o.bootLogLine = true;
  o.seed = 0x516;
  return o;
}

SimOptions FloodOptions() {
  SimOptions o = DemoOptions();
  // Flood keeps the demo settings but emits a code every 10 ms and a log line every 50 to 150 ms.
  o.codeIntervalMinMs = 10;
  o.codeIntervalMaxMs = 10;
  o.logIntervalMinMs = 50;
  o.logIntervalMaxMs = 150;
  o.waveformOnAtPlug = true;
  return o;
}

SimFaults FloodFaults() {
  SimFaults f;
  f.reportGapMs = 1;
  return f;
}

}  // namespace zi516::sim
