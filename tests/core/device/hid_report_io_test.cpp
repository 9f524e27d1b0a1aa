/*
 * Tests the hidraw helpers that locate and read a report descriptor and copy input reports.
 * SysfsDescriptorPath turns a hidraw node name into its sysfs report_descriptor path.
 * CopyInputBody moves a read into a fixed 64-byte body, dropping a leading report ID and zeroing
 * the rest. InputReportInfoOf parses descriptor bytes from sysfs, calling the node reader only
 * when sysfs gave nothing, and ReadDescriptorFromNode is checked on Linux only.
 */
#include "core/device/hid/hid_report_io.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace zi516 {
namespace {

TEST(SysfsDescriptorPath, MapsHidrawNodesOnly) {
  // Only "hidraw" followed by digits alone, with or without /dev/, maps; a bare "hidraw", trailing
  // letters or a path that climbs out all give an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/hidraw3", "/sys/class/hidraw/hidraw3/device/report_descriptor"},
      {"/dev/hidraw12", "/sys/class/hidraw/hidraw12/device/report_descriptor"},
      {"hidraw0", "/sys/class/hidraw/hidraw0/device/report_descriptor"},
      {"/dev/hidraw", ""},
      {"/dev/hidraw1x", ""},
      {"/dev/hidraw../../etc", ""},
      {"1-2:1.0", ""},
      {"sim:zi516", ""},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(SysfsDescriptorPath(in), out) << in;
}

TEST(CopyInputBody, TakesTheBodyWithOrWithoutALeadingReportId) {
  // A 65-byte read is taken as an ID plus 64 bytes even on an unnumbered device, since the body
  // holds only 64.
  std::vector<uint8_t> read(65);
  std::iota(read.begin(), read.end(), uint8_t{0});  // byte i holds i; byte 0 is "the ID"
  struct Case {
    const char* what;
    size_t readLength;
    bool ids;
    size_t taken;
    uint8_t first;  // expected body[0]
  } cases[] = {
      {"unnumbered, 64 bytes", 64, false, 64, 0},
      {"report ID ahead of 64 bytes", 65, false, 64, 1},
      {"numbered device, short report", 5, true, 4, 1},
      {"unnumbered, short report", 5, false, 5, 0},
      {"empty read", 0, false, 0, 0},
      {"numbered, only the ID", 1, true, 0, 0},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, kReportBodySize> body;
    body.fill(0xEE);
    // The return value is the number of body bytes copied; every byte after them must be zero,
    // overwriting the 0xEE fill.
    EXPECT_EQ(CopyInputBody({read.data(), c.readLength}, c.ids, body), c.taken) << c.what;
    EXPECT_EQ(body[0], c.first) << c.what;
    for (size_t i = c.taken; i < body.size(); ++i) ASSERT_EQ(body[i], 0) << c.what << " byte " << i;
  }
}

// The instrument's descriptor (64-byte input and output reports, no report IDs) and a
// mouse that numbers its reports (ID 1: 4 bytes).
const std::vector<uint8_t> kInstrument = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,                                      // vendor collection
    0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02,  // Input 64 x 8
    0x09, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02,  // Output 64 x 8
    0xC0,
};
const std::vector<uint8_t> kNumberedMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09,
    0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38,
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0,
};
const std::vector<uint8_t> kTruncated = {0x06, 0x00};  // an item running past the end

TEST(InputReportInfoOf, FallsBackToTheNodeOnlyWhenSysfsGaveNothing) {
  struct Case {
    const char* what;
    DescriptorBytes sysfs;
    DescriptorBytes node;
    bool nodeAsked;
    uint16_t length;  // 0: no layout
    bool ids;
  } cases[] = {
      {"sysfs readable: the node is never opened", kInstrument, kNumberedMouse, false, 65, false},
      {"sysfs hidden (sandbox, container)", std::nullopt, kInstrument, true, 65, false},
      {"sysfs file empty", std::vector<uint8_t>{}, kNumberedMouse, true, 5, true},
      {"sysfs malformed: the node holds the same bytes", kTruncated, kInstrument, false, 0, false},
      {"neither readable", std::nullopt, std::nullopt, true, 0, false},
      {"node malformed", std::nullopt, kTruncated, true, 0, false},
  };
  for (const auto& c : cases) {
    bool asked = false;
    // The node reader is a callback, so the test sees when it runs: only when sysfs returned
    // nothing or an empty file, not when sysfs bytes are malformed.
    const auto info = InputReportInfoOf(c.sysfs, [&] {
      asked = true;
      return c.node;
    });
    EXPECT_EQ(asked, c.nodeAsked) << c.what;
    ASSERT_EQ(info.has_value(), c.length != 0) << c.what;
    if (!info) continue;
    // inputReportLength counts one byte ahead of the body either way: the instrument's 64-byte
    // report gives 65, the mouse's numbered 4-byte report 5.
    EXPECT_EQ(info->inputReportLength, c.length) << c.what;
    EXPECT_EQ(info->usesReportIds, c.ids) << c.what;
  }
  EXPECT_FALSE(InputReportInfoOf(std::nullopt, nullptr)) << "no way to reach the node";
}

#ifdef __linux__
TEST(ReadDescriptorFromNode, RefusesWhatIsNotAHidrawNode) {
  // Built only on Linux, where hidraw nodes exist; each path must fail without yielding a
  // descriptor.
  EXPECT_FALSE(ReadDescriptorFromNode("/dev/null")) << "the ioctl fails on other devices";
  EXPECT_FALSE(ReadDescriptorFromNode("/dev/hidraw-no-such-node")) << "a node that cannot be opened";
  EXPECT_FALSE(ReadDescriptorFromNode("")) << "no path";
}
#endif

}  // namespace
}  // namespace zi516
