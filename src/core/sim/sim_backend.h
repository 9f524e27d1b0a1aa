#pragma once
// The simulated instrument behind the core's device interface.
#include <atomic>
#include <memory>

#include "core/device/hid/hid_device.h"
#include "core/sim/sim_instrument.h"

namespace zi516::sim {

inline constexpr const char* kSimDevicePath = "sim:zi516";
// The lock of the simulated instrument: programs on it exclude each other as on the real
// one, but never lock a real instrument out.
inline constexpr const char* kSimLockName = "516-sim";

// One simulated instrument on a simulated bus. Enumerate lists it while it is plugged.
class SimBackend final : public HidBackend {
 public:
  // Takes a clock and the instrument's options; the instrument starts unplugged.
  explicit SimBackend(std::shared_ptr<SimClock> clock, SimOptions options = {});
  ~SimBackend() override;

  // One entry (kSimDevicePath, the instrument's VID/PID, input report length 65) while
  // plugged; empty otherwise.
  std::vector<HidDeviceInfo> Enumerate() override;
  // A device bound to the current session; null when unplugged or `info` is not ours.
  std::unique_ptr<HidDevice> Open(const HidDeviceInfo& info) override;
  void SetChangeCallback(std::function<void()> onChange) override;
  std::string InstrumentLockName() const override { return kSimLockName; }

  // Lists the instrument as attached but refuses to open it: for lack of access rights
  // (listed as not accessible, like a device node this user has no rights on) or for
  // another reason (listed as accessible). No change notice comes with it, as none comes
  // when rights are granted.
  enum class OpenRefusal { None, NoAccess, Failure };
  void RefuseOpen(OpenRefusal refusal) { refusal_ = refusal; }

  // Devices opened so far.
  uint64_t Opens() const { return opens_; }

  SimInstrument& Instrument() { return *instrument_; }
  std::shared_ptr<SimInstrument> SharedInstrument() { return instrument_; }

 private:
  std::shared_ptr<SimInstrument> instrument_;
  std::atomic<OpenRefusal> refusal_{OpenRefusal::None};
  std::atomic<uint64_t> opens_{0};
};

// The options of the demo instrument: a code every 1-2 s, a log line every 8-20 s, and a
// restart after a firmware update, like the real one.
SimOptions DemoOptions();

// The busiest instrument a full-speed link carries, for soak runs: a code every 10 ms, a log
// line every 50-150 ms and, from each plug on, a waveform every 250 ms, about 950 input
// reports a second. Set the link's pace with FloodFaults.
SimOptions FloodOptions();
// The link of a flood: one input report a millisecond, as a full-speed interrupt endpoint.
SimFaults FloodFaults();

}  // namespace zi516::sim
