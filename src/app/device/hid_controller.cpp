#include "app/device/hid_controller.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/base/command_line.h"
#include "core/sim/backend_factory.h"

#ifdef __linux__
#include <libudev.h>
#endif

#ifdef _WIN32
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>
// clang-format off
#include <windows.h>
#include <dbt.h>

#include "core/device/hid/windows_hid.h"
// clang-format on
#endif

namespace zi516 {

#ifdef _WIN32
// Windows sends WM_DEVICECHANGE about a class of device interfaces only to windows that
// registered for it. A hidden native window of ours registers for the HID class, and a
// native event filter takes its messages from Qt's window procedure. A device brings one
// arrival (or removal) per interface, so each one restarts a short timer and the list is
// read once when they have settled.
class HidDeviceController::WindowsNotices final : public QAbstractNativeEventFilter {
 public:
  explicit WindowsNotices(HidDeviceController& owner) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, &owner, &HidDeviceController::Refresh);
    hwnd_ = reinterpret_cast<HWND>(window_.winId());  // creates the native window; never shown
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    registration_ = RegisterDeviceNotificationW(hwnd_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (registration_) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~WindowsNotices() override {
    if (!registration_) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    UnregisterDeviceNotification(registration_);
  }
  WindowsNotices(const WindowsNotices&) = delete;
  WindowsNotices& operator=(const WindowsNotices&) = delete;

  bool Registered() const { return registration_ != nullptr; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->hwnd == hwnd_ && msg->message == WM_DEVICECHANGE &&
        (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE))
      settle_.start();
    return false;  // Windows' default answer stands
  }

 private:
  static constexpr int kSettleMs = 100;
  QWindow window_;
  QTimer settle_;
  HWND hwnd_ = nullptr;
  HDEVNOTIFY registration_ = nullptr;
};
#endif

namespace {

bool SameDevice(const HidDeviceInfo& a, const HidDeviceInfo& b) {
  return a.path == b.path && a.vendorId == b.vendorId && a.productId == b.productId &&
         a.inputReportLength == b.inputReportLength;
}

}  // namespace

std::unique_ptr<HidBackend> HidDeviceController::BackendFromEnvironment() {
  const std::string env = EnvironmentUtf8("ZI516_DEVICE");
  const std::string name = env.empty() ? "hid" : env;
  if (auto backend = CreateBackend(name)) return backend;
  std::fprintf(stderr, "ZI516_DEVICE=%s is not a device kind (sim or hid); using hid\n", name.c_str());
  return CreateBackend("hid");
}

HidDeviceController::HidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent,
                                         const char* udevControlPath)
    : QObject(parent), backend_(std::move(backend)), notices_(std::make_shared<NoticeTarget>()) {
  notices_->target = this;
  backend_->SetChangeCallback([notices = notices_] {
    std::lock_guard lock(notices->mutex);
    if (notices->target) QMetaObject::invokeMethod(notices->target, "Refresh", Qt::QueuedConnection);
  });
  devices_ = backend_->Enumerate();
  connect(&poll_, &QTimer::timeout, this, &HidDeviceController::Refresh);
  retry_.setInterval(kPollMs);
  connect(&retry_, &QTimer::timeout, this, &HidDeviceController::Refresh);
#ifdef _WIN32
  windowsNotices_ = std::make_unique<WindowsNotices>(*this);
  if (windowsNotices_->Registered()) return;  // no periodic look beside them
  windowsNotices_.reset();
#endif
  poll_.start(StartUdevMonitor(udevControlPath) ? kPollWithMonitorMs : kPollMs);
}

HidDeviceController::~HidDeviceController() {
  {
    std::lock_guard lock(notices_->mutex);
    notices_->target = nullptr;
  }
  backend_->SetChangeCallback({});
  StopUdevMonitor();
}

void HidDeviceController::SetOnDeviceChange(std::function<void()> handler) {
  onDeviceChange_ = std::move(handler);
  if (onDeviceChange_) onDeviceChange_();
}

void HidDeviceController::Refresh() {
  std::vector<HidDeviceInfo> now = backend_->Enumerate();
  const bool changed = !std::equal(now.begin(), now.end(), devices_.begin(), devices_.end(), SameDevice);
  devices_ = std::move(now);  // also when unchanged: access rights may have changed
  if ((changed || unopened_) && onDeviceChange_) onDeviceChange_();
}

std::unique_ptr<HidDevice> HidDeviceController::CheckOutByCallback(
    const std::function<bool(const HidDeviceInfo&)>& match) {
  unopened_.reset();
  retry_.stop();
  for (const HidDeviceInfo& info : devices_) {
    if (checkedOut_.count(info.path) || !match(info)) continue;
    auto device = backend_->Open(info);
    if (!device) {
      unopened_ = info;
      // Windows' notices bring no look at all, the udev monitor a slow one: retry the
      // open every second by itself until it succeeds or the device goes.
      retry_.start();
      return nullptr;
    }
    // The list may be up to a look old; the node of a device unplugged since may belong
    // to another device now (Linux reuses hidraw numbers). Trust the opened handle only.
    if (!match(device->Info())) continue;
    checkedOut_.insert(info.path);
    return device;
  }
  return nullptr;
}

void HidDeviceController::CheckIn(const HidDevice& device) { checkedOut_.erase(device.Info().path); }

bool HidDeviceController::IsPlugged(const HidDevice& device) const {
  const std::string& path = device.Info().path;
  return std::any_of(devices_.begin(), devices_.end(),
                     [&](const HidDeviceInfo& d) { return d.path == path; });
}

bool HidDeviceController::StartUdevMonitor(const char* udevControlPath) {
#ifdef __linux__
  std::error_code error;
  if (!std::filesystem::exists(udevControlPath, error)) return false;  // no daemon to hear from
  udev_ = udev_new();
  if (!udev_) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    StopUdevMonitor();
    return false;
  }
  const int fd = udev_monitor_get_fd(monitor_);
  if (fd < 0) {
    StopUdevMonitor();
    return false;
  }
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // Drain the event; what changed is read from the list itself.
    if (udev_device* d = udev_monitor_receive_device(monitor_)) udev_device_unref(d);
    Refresh();
  });
  return true;
#else
  // Elsewhere the periodic look is the notification.
  (void)udevControlPath;
  return false;
#endif
}

void HidDeviceController::StopUdevMonitor() {
  delete notifier_;
  notifier_ = nullptr;
#ifdef __linux__
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
#endif
  monitor_ = nullptr;
  udev_ = nullptr;
}

}  // namespace zi516
