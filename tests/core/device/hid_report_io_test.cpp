#include "core/device/hid/hid_report_io.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace zi516 {
namespace {

TEST(SysfsDescriptorPath, MapsHidrawNodesOnly) {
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
    EXPECT_EQ(CopyInputBody({read.data(), c.readLength}, c.ids, body), c.taken) << c.what;
    EXPECT_EQ(body[0], c.first) << c.what;
    for (size_t i = c.taken; i < body.size(); ++i) ASSERT_EQ(body[i], 0) << c.what << " byte " << i;
  }
}

}  // namespace
}  // namespace zi516
