#pragma once
// An emulated Linux hidraw device for the instrument, through umockdev: a sysfs tree (USB
// device, interface, HID device with the instrument's report descriptor, hidraw node) and
// a device node whose reads, writes and ioctls are answered by a simulated instrument.
// Unmodified hidapi and libudev in a process running under umockdev's preload library
// (see ReexecUnderPreload) then see it as a real instrument.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zi516::sim {
class SimInstrument;
}

namespace zi516::testbed {

// The report descriptor of the instrument's interface: vendor page, one 64-byte input
// and one 64-byte output report, no report IDs.
const std::vector<uint8_t>& InstrumentReportDescriptor();

class HidrawTestbed {
 public:
  // Creates the (empty) test bed; sets $UMOCKDEV_DIR for this process and its children.
  explicit HidrawTestbed(sim::SimInstrument& instrument);
  ~HidrawTestbed();
  HidrawTestbed(const HidrawTestbed&) = delete;
  HidrawTestbed& operator=(const HidrawTestbed&) = delete;

  // Plugs the instrument in under a node of a new number each time ("/dev/hidraw0", then
  // "/dev/hidraw1", ...), sends the "add" uevents and returns the node.
  // Where the report descriptor can be read: in sysfs and through the node's ioctls, or
  // through the node alone (sysfs hidden, as in some sandboxes).
  enum class Descriptor { SysfsAndNode, NodeOnly };
  std::string Plug(Descriptor descriptor = Descriptor::SysfsAndNode);
  // Unplugs it: reads and writes on its node fail from now on, the "remove" uevents are
  // sent and its sysfs tree disappears.
  void Unplug();
  // An unrelated HID device (a keyboard) that stays attached; it must never be taken for
  // the instrument. Its node opens and answers the descriptor ioctls. Returns the node.
  std::string AddKeyboard();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// When this process does not run under umockdev's preload library yet, runs it again with
// the library preloaded (the same arguments; never returns then). Call first in main().
void ReexecUnderPreload(char** argv);

}  // namespace zi516::testbed
