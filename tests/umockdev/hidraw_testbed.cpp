#include "umockdev/hidraw_testbed.h"

#include <errno.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/sim/sim_instrument.h"

namespace zi516::testbed {

const std::vector<uint8_t>& InstrumentReportDescriptor() {
  static const std::vector<uint8_t> descriptor = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02,  // Input 64 x 8
      0x09, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02,  // Output 64 x 8
      0xC0,
  };
  return descriptor;
}

namespace {

const std::vector<uint8_t>& KeyboardReportDescriptor() {
  static const std::vector<uint8_t> descriptor = {
      0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
      0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x06,
      0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
  return descriptor;
}

// The subsystem a node's device has until it is ready: nobody listens for it.
constexpr const char* kStagingSubsystem = "zi516-bed-staging";

// How long one read of the node waits for a report before it answers "try again"
// (EAGAIN, which hidapi reports as a timeout). The node always polls readable (see
// Plug), so this is the granularity of every read timeout.
constexpr int kReadSliceMs = 20;

using Attrs = std::vector<std::string>;

// umockdev takes NULL-terminated name/value arrays.
std::vector<const gchar*> CArray(const Attrs& v) {
  std::vector<const gchar*> out;
  for (const auto& s : v) out.push_back(s.c_str());
  out.push_back(nullptr);
  return out;
}

}  // namespace

struct HidrawTestbed::Impl {
  sim::SimInstrument& instrument;
  UMockdevTestbed* bed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  int plugs = 0;

  // The node of the instrument now plugged in ("" while unplugged), its USB device (the
  // top of its sysfs tree) and the instrument's session it belongs to.
  std::mutex mutex;
  std::string node;
  std::vector<std::string> syspaths;  // top first
  uint64_t session = 0;
  std::map<std::string, uint64_t> sessionOfNode;  // every node ever plugged

  // Reads waiting for a report, answered by the pump thread in order.
  std::condition_variable wake;
  std::deque<std::pair<UMockdevIoctlClient*, uint64_t>> reads;
  bool stopping = false;
  std::thread pump;

  explicit Impl(sim::SimInstrument& i) : instrument(i) {}

  std::set<std::string> keyboardNodes;  // nodes that answer as a keyboard

  bool IsKeyboard(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    return keyboardNodes.count(umockdev_ioctl_client_get_devnode(client)) != 0;
  }

  uint64_t SessionOf(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    const auto it = sessionOfNode.find(umockdev_ioctl_client_get_devnode(client));
    return it == sessionOfNode.end() ? 0 : it->second;
  }

  void PumpReads() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !reads.empty(); });
      if (reads.empty()) return;
      auto [client, session] = reads.front();
      reads.pop_front();
      lock.unlock();
      uint8_t body[kReportBodySize];
      const auto result = instrument.HostRead(session, body, kReadSliceMs);
      UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
      if (result == HidDevice::ReadResult::Report && arg) {
        // Unnumbered reports: the kernel hands over the body alone.
        const int n = std::min<int>(arg->data_len, static_cast<int>(kReportBodySize));
        umockdev_ioctl_data_update(arg, 0, body, n);
        umockdev_ioctl_client_complete(client, n, 0);
      } else if (result == HidDevice::ReadResult::Timeout) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
      } else {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
      }
      g_object_unref(client);
      lock.lock();
    }
  }

  static gboolean OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const uint64_t session = impl->SessionOf(client);
    std::lock_guard lock(impl->mutex);
    impl->reads.emplace_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)), session);
    impl->wake.notify_one();
    return TRUE;
  }

  static gboolean OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const uint64_t session = impl->SessionOf(client);
    if (!arg || arg->data_len != static_cast<int>(kReportSize)) {
      // hidraw takes one whole report per write; anything else is refused.
      umockdev_ioctl_client_complete(client, -1, session ? EINVAL : ENODEV);
      return TRUE;
    }
    std::span<const uint8_t, kReportSize> report(arg->data, kReportSize);
    if (impl->instrument.HostWrite(session, report))
      umockdev_ioctl_client_complete(client, arg->data_len, 0);
    else
      umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }

  static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const bool keyboard = impl->IsKeyboard(client);
    const auto& descriptor = keyboard ? KeyboardReportDescriptor() : InstrumentReportDescriptor();
    if (!keyboard && (!impl->SessionOf(client) || impl->instrument.Session() != impl->SessionOf(client))) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return TRUE;
    }
    GError* error = nullptr;
    if (request == HIDIOCGRDESCSIZE) {
      if (UMockdevIoctlData* size = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error)) {
        int n = static_cast<int>(descriptor.size());
        umockdev_ioctl_data_update(size, 0, reinterpret_cast<guint8*>(&n), sizeof n);
        g_object_unref(size);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      }
    } else if (request == HIDIOCGRDESC) {
      if (UMockdevIoctlData* desc =
              umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error)) {
        // The caller sets the size it wants; the kernel copies that many bytes.
        uint32_t size = 0;
        std::memcpy(&size, desc->data, sizeof size);
        size = std::min<uint32_t>(size, static_cast<uint32_t>(descriptor.size()));
        std::vector<uint8_t> copy(descriptor.begin(), descriptor.begin() + size);
        umockdev_ioctl_data_update(desc, offsetof(hidraw_report_descriptor, value), copy.data(),
                                   static_cast<int>(copy.size()));
        g_object_unref(desc);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      }
    } else {
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
      return TRUE;
    }
    if (error) g_error_free(error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return TRUE;
  }

  // A hidraw device with its node (which add_devicev does not make), ready before anyone
  // hears of it. umockdev announces a device ("add") the moment its record is added, which
  // is also when it makes the node; a listener that opened the node on that "add" would
  // find it unanswered (ENOTTY, and the priming byte as a report). So the node's handler
  // is attached first and the record is added under a subsystem nobody listens to; the
  // node is primed and its device given the number of the node (a pty underneath: the
  // number an open handle reports, by which hidapi looks the device up, as the kernel
  // links every device number in /sys/dev); only then does the device become a hidraw
  // one. The caller announces it.
  std::string AddNode(const std::string& parent, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string node = "/dev/" + name;
    GError* error = nullptr;
    auto fail = [&](const std::string& what) {
      const std::string message = error ? error->message : "?";
      if (error) g_error_free(error);
      throw std::runtime_error("umockdev could not " + what + " " + name + ": " + message);
    };
    if (!umockdev_testbed_attach_ioctl(bed, node.c_str(), handler, &error)) fail("emulate");
    const std::string devpath = parent.substr(std::strlen("/sys")) + "/" + name;
    const std::string record = "P: " + devpath + "\nN: " + name + "\nE: DEVNAME=" + node +
                               "\nE: SUBSYSTEM=" + kStagingSubsystem + "\n";
    if (!umockdev_testbed_add_from_string(bed, record.c_str(), &error)) fail("add");
    const std::string syspath = "/sys" + devpath;
    // The kernel's link from the hidraw device to its HID device.
    umockdev_testbed_set_attribute_link(bed, syspath.c_str(), "device", "..");

    // One byte waiting on the pty makes poll() report the node readable for good, and
    // every read is then answered by the handler (a report or EAGAIN).
    const int fd = umockdev_testbed_get_dev_fd(bed, node.c_str());
    const char byte = 0;
    if (fd < 0 || write(fd, &byte, 1) != 1) fail("prime");
    struct stat pty {};
    const char* slave = ptsname(fd);
    if (slave == nullptr || stat(slave, &pty) != 0) fail("find the device number of");
    const std::string number =
        std::to_string(major(pty.st_rdev)) + ":" + std::to_string(minor(pty.st_rdev));
    umockdev_testbed_set_attribute(bed, syspath.c_str(), "dev", number.c_str());
    umockdev_testbed_set_property(bed, syspath.c_str(), "MAJOR", std::to_string(major(pty.st_rdev)).c_str());
    umockdev_testbed_set_property(bed, syspath.c_str(), "MINOR", std::to_string(minor(pty.st_rdev)).c_str());
    umockdev_testbed_set_property(bed, syspath.c_str(), "SUBSYSTEM", "hidraw");

    gchar* rootDir = umockdev_testbed_get_root_dir(bed);  // a copy of the caller's
    const fs::path root = rootDir;
    g_free(rootDir);
    const fs::path dir = root / syspath.substr(1);
    const fs::path subsystem = dir / "subsystem";
    const fs::path classLink = fs::read_symlink(subsystem).replace_filename("hidraw");
    fs::remove(subsystem);
    fs::create_symlink(classLink, subsystem);
    fs::create_directories(root / "sys/class/hidraw");
    fs::rename(root / "sys/class" / kStagingSubsystem / name, root / "sys/class/hidraw" / name);
    fs::create_directories(root / "sys/dev/char");
    const fs::path byNumber = root / "sys/dev/char" / number;
    fs::remove(byNumber);  // a number of an earlier, unplugged node
    fs::create_symlink(fs::path("../..") / devpath.substr(1), byNumber);
    return syspath;
  }

  // A keyboard with the node "/dev/hidraw<number>", announced.
  std::string AddKeyboard(int number);

  std::string Add(const char* subsystem, const std::string& name, const std::string& parent,
                  const Attrs& attrs, const Attrs& props) {
    const auto a = CArray(attrs);
    const auto p = CArray(props);
    gchar* path =
        umockdev_testbed_add_devicev(bed, subsystem, name.c_str(), parent.empty() ? nullptr : parent.c_str(),
                                     const_cast<gchar**>(a.data()), const_cast<gchar**>(p.data()));
    if (!path) throw std::runtime_error("umockdev could not add " + name);
    std::string out = path;
    g_free(path);
    return out;
  }
};

HidrawTestbed::HidrawTestbed(sim::SimInstrument& instrument) : impl_(std::make_unique<Impl>(instrument)) {
  impl_->bed = umockdev_testbed_new();
  impl_->handler = umockdev_ioctl_base_new();
  g_signal_connect(impl_->handler, "handle-read", G_CALLBACK(Impl::OnRead), impl_.get());
  g_signal_connect(impl_->handler, "handle-write", G_CALLBACK(Impl::OnWrite), impl_.get());
  g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(Impl::OnIoctl), impl_.get());
  impl_->pump = std::thread([this] { impl_->PumpReads(); });
}

HidrawTestbed::~HidrawTestbed() {
  if (!impl_->node.empty()) Unplug();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->pump.join();
  // Reads still queued have been answered by the pump; the bed goes with its folder.
  g_object_unref(impl_->bed);
  g_object_unref(impl_->handler);
}

std::string HidrawTestbed::Plug(Descriptor descriptorIn) {
  Impl& d = *impl_;
  if (!d.node.empty()) return d.node;
  const int n = d.plugs++;
  const std::string usbName = "usb1/1-" + std::to_string(n + 1);
  const std::string usb = d.Add("usb", usbName, "",
                                {"idVendor", "c251", "idProduct", "0516", "bcdDevice", "0100", "manufacturer",
                                 "ZI", "product", "ZI-516", "serial", "0516000" + std::to_string(n), "busnum",
                                 "1", "devnum", std::to_string(n + 2), "speed", "12"},
                                {"DEVTYPE", "usb_device", "PRODUCT", "c251/516/100", "BUSNUM", "001",
                                 "DEVNUM", "00" + std::to_string(n + 2)});
  const std::string intf = d.Add("usb", "1-" + std::to_string(n + 1) + ":1.0", usb,
                                 {"bInterfaceNumber", "00", "bInterfaceClass", "03", "bInterfaceSubClass",
                                  "00", "bInterfaceProtocol", "00"},
                                 {"DEVTYPE", "usb_interface", "INTERFACE", "3/0/0"});
  char hidName[32];
  std::snprintf(hidName, sizeof hidName, "0003:C251:0516.%04X", n + 1);
  const std::string hid =
      d.Add("hid", hidName, intf, {},
            {"HID_ID", "0003:0000C251:00000516", "HID_NAME", "ZI ZI-516", "HID_PHYS",
             "usb-0000:00:14.0-" + std::to_string(n + 1) + "/input0", "HID_UNIQ",
             "0516000" + std::to_string(n), "MODALIAS", "hid:b0003g0001v0000C251p00000516"});
  const auto& descriptor = InstrumentReportDescriptor();
  if (descriptorIn == Descriptor::SysfsAndNode)
    umockdev_testbed_set_attribute_binary(d.bed, hid.c_str(), "report_descriptor",
                                          const_cast<guint8*>(descriptor.data()),
                                          static_cast<gssize>(descriptor.size()));
  const std::string rawName = "hidraw" + std::to_string(n);
  const std::string node = "/dev/" + rawName;
  d.instrument.Plug();
  {
    std::lock_guard lock(d.mutex);
    d.session = d.instrument.Session();
    d.sessionOfNode[node] = d.session;
  }
  const std::string raw = d.AddNode(hid, rawName);
  d.syspaths = {usb, intf, hid, raw};
  for (const auto& path : d.syspaths) umockdev_testbed_uevent(d.bed, path.c_str(), "add");
  d.node = node;
  return node;
}

void HidrawTestbed::Unplug() {
  Impl& d = *impl_;
  if (d.node.empty()) return;
  d.instrument.Unplug();  // reads and writes of the old session fail from now on
  // Children first, as the kernel sends them; the uevents need the devices still there.
  for (auto it = d.syspaths.rbegin(); it != d.syspaths.rend(); ++it)
    umockdev_testbed_uevent(d.bed, it->c_str(), "remove");
  umockdev_testbed_remove_device(d.bed, d.syspaths.front().c_str());
  d.syspaths.clear();
  d.node.clear();
}

std::string HidrawTestbed::Impl::AddKeyboard(int number) {
  const std::string port = std::to_string(20 + number);
  const std::string usb = Add("usb", "usb1/1-" + port, "",
                              {"idVendor", "046d", "idProduct", "c31c", "manufacturer", "Logitech", "product",
                               "USB Keyboard", "bcdDevice", "6400"},
                              {"DEVTYPE", "usb_device"});
  const std::string intf =
      Add("usb", "1-" + port + ":1.0", usb, {"bInterfaceNumber", "00"}, {"DEVTYPE", "usb_interface"});
  char hidName[32];
  std::snprintf(hidName, sizeof hidName, "0003:046D:C31C.%04X", 0x100 + number);
  const std::string hid =
      Add("hid", hidName, intf, {},
          {"HID_ID", "0003:0000046D:0000C31C", "HID_NAME", "Logitech USB Keyboard", "HID_UNIQ", ""});
  const std::vector<uint8_t>& keyboard = KeyboardReportDescriptor();
  umockdev_testbed_set_attribute_binary(bed, hid.c_str(), "report_descriptor", const_cast<guint8*>(keyboard.data()),
                                        static_cast<gssize>(keyboard.size()));
  const std::string name = "hidraw" + std::to_string(number);
  {
    std::lock_guard lock(mutex);
    keyboardNodes.insert("/dev/" + name);
  }
  const std::string raw = AddNode(hid, name);
  umockdev_testbed_uevent(bed, raw.c_str(), "add");
  return "/dev/" + name;
}

std::string HidrawTestbed::AddKeyboard() { return impl_->AddKeyboard(9); }

void ReexecUnderPreload(char** argv) {
  if (const char* old = std::getenv("LD_PRELOAD"); old && std::strstr(old, "libumockdev-preload")) return;
  std::string preload = "libumockdev-preload.so.0";
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  // A sanitizer runtime would insist on coming first; the preload library uses no memory of ours.
  std::string asan = "verify_asan_link_order=0";
  if (const char* old = std::getenv("ASAN_OPTIONS"); old && *old) asan = std::string(old) + ":" + asan;
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::perror("cannot run again under libumockdev-preload");
  std::exit(1);
}

}  // namespace zi516::testbed
