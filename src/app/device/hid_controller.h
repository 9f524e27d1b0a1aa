#pragma once
// HidDeviceController: the program's view of the attached HID devices. It keeps the list
// of devices, tells the main window when that list has changed, and hands out ("checks
// out") the device the window takes. Changes come from the libudev monitor on Linux (a
// slow periodic look beside it as a safety net; a look every second where no udev daemon
// runs), from Windows' device-change notices, and from the backend itself where it knows
// (the simulated instrument).
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/device/hid/hid_device.h"

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace zi516 {

class HidDeviceController : public QObject {
  Q_OBJECT
 public:
  // Interval of the periodic look when no notices arrive, and beside the udev monitor (a
  // safety net). With Windows' notices there is no periodic look.
  static constexpr int kPollMs = 1000;
  static constexpr int kPollWithMonitorMs = 3000;
  // The udev daemon's control socket. Without a daemon (containers, minimal systems) the
  // monitor could be made but would never hear of a device.
  static constexpr const char* kUdevControlPath = "/run/udev/control";

  // `udevControlPath`: where to look for the udev daemon (tests point it elsewhere).
  explicit HidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr,
                               const char* udevControlPath = kUdevControlPath);
  ~HidDeviceController() override;

  // The backend chosen by ZI516_DEVICE ("sim" or "hid", the default). An unknown name
  // falls back to "hid" with a warning on stderr.
  static std::unique_ptr<HidBackend> BackendFromEnvironment();

  // Sets the change handler and runs it once at once, as attaching it does.
  void SetOnDeviceChange(std::function<void()> handler);

  // Opens the first listed device, not yet checked out, that `match` accepts, and marks
  // it checked out; a device whose open handle turns out not to be what `match` accepts
  // (another device took the listed path since the list was read) is closed again and
  // counts as not there. Null when none matches or the matching one cannot be opened; in
  // the second case UnopenedMatch() names it until the next check-out, and a device check
  // runs every second meanwhile (whatever the periodic look or the notices do) and runs
  // the change handler again, list changed or not, so the open is retried (access rights
  // granted to the attached device change no list).
  std::unique_ptr<HidDevice> CheckOutByCallback(const std::function<bool(const HidDeviceInfo&)>& match);
  // The device the last CheckOutByCallback matched but could not open; null when that
  // call found none or opened it.
  const HidDeviceInfo* UnopenedMatch() const { return unopened_ ? &*unopened_ : nullptr; }
  // Gives a checked-out device back (before it is freed).
  void CheckIn(const HidDevice& device);
  // False once the device has left the list of attached devices.
  bool IsPlugged(const HidDevice& device) const;

  const std::vector<HidDeviceInfo>& Devices() const { return devices_; }
  // The interval of the periodic look in ms; 0 when there is none.
  int PollIntervalMs() const { return poll_.isActive() ? poll_.interval() : 0; }
  HidBackend& Backend() { return *backend_; }

 public slots:
  // One device check: reads the list again and runs the change handler when the list
  // differs from the last one, or when the last check-out could not open its device.
  void Refresh();

 private:
  bool StartUdevMonitor(const char* udevControlPath);
  void StopUdevMonitor();
#ifdef _WIN32
  class WindowsNotices;
#endif

  // Lets the backend's own change notices (from any thread) reach this object only while
  // it exists.
  struct NoticeTarget {
    std::mutex mutex;
    HidDeviceController* target = nullptr;
  };

  std::unique_ptr<HidBackend> backend_;
  std::vector<HidDeviceInfo> devices_;
  std::set<std::string> checkedOut_;
  std::optional<HidDeviceInfo> unopened_;
  std::function<void()> onDeviceChange_;
  std::shared_ptr<NoticeTarget> notices_;
  QTimer poll_;
  QTimer retry_;  // the device checks while a matching device could not be opened
  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
#ifdef _WIN32
  std::unique_ptr<WindowsNotices> windowsNotices_;
#endif
};

}  // namespace zi516
