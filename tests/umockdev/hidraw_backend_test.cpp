// The hidapi backend and the instrument session against an emulated hidraw device (see
// hidraw_testbed.h): what runs on a real Linux system, down to the kernel's interface.
#include <gtest/gtest.h>
#include <libudev.h>
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/base/protocol_constants.h"
#include "core/device/device_status.h"
#include "core/device/instrument_match.h"
#include "core/device/instrument_session.h"
#include "core/sim/sim_clock.h"
#include "core/sim/sim_instrument.h"
#include "support/scratch_dir_test.h"
#include "umockdev/hidraw_testbed.h"

namespace zi516 {
namespace {

using namespace std::chrono_literals;

class HidrawBackendTest : public testing_support::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // The device lock lives in this test's own runtime folder.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    instrument_ = std::make_unique<sim::SimInstrument>(std::make_shared<sim::SteadySimClock>());
    bed_ = std::make_unique<testbed::HidrawTestbed>(*instrument_);
  }
  void TearDown() override {
    bed_.reset();
    instrument_.reset();
    ScratchDirTest::TearDown();
  }

  std::vector<HidDeviceInfo> Instruments(HidBackend& backend) {
    auto all = backend.Enumerate();
    std::erase_if(all, [](const HidDeviceInfo& d) { return !MatchInstrument(d); });
    return all;
  }

  std::unique_ptr<InstrumentSession> OpenSession() {
    std::string error;
    auto session = InstrumentSession::Open(CreateHidapiBackend(), error);
    EXPECT_NE(session, nullptr) << error;
    return session;
  }

  // Waits for the next code the session's reader assembles.
  bool NextCode(InstrumentSession& session) {
    DeviceMessage message;
    return session.WaitForMessage(MessageType::kCodeCaptured, message, 5s) ==
           InstrumentSession::Next::Message;
  }

  std::unique_ptr<sim::SimInstrument> instrument_;
  std::unique_ptr<testbed::HidrawTestbed> bed_;
};

TEST_F(HidrawBackendTest, EnumeratesTheInstrumentWithItsReportLengthAndNotTheKeyboard) {
  bed_->AddKeyboard();
  auto backend = CreateHidapiBackend();
  EXPECT_TRUE(Instruments(*backend).empty());

  const std::string node = bed_->Plug();
  const auto all = backend->Enumerate();
  ASSERT_EQ(all.size(), 2u);
  const auto instruments = Instruments(*backend);
  ASSERT_EQ(instruments.size(), 1u);
  EXPECT_EQ(instruments[0].path, node);
  EXPECT_EQ(instruments[0].vendorId, kInstrumentVendorId);
  EXPECT_EQ(instruments[0].productId, kInstrumentProductId);
  // From the report descriptor: 64 bytes and the report-ID byte.
  EXPECT_EQ(instruments[0].inputReportLength, kReportSize);
  EXPECT_EQ(instruments[0].product, "ZI-516");
  const auto keyboard =
      std::find_if(all.begin(), all.end(), [](const auto& d) { return d.vendorId == 0x046D; });
  ASSERT_NE(keyboard, all.end());
  EXPECT_FALSE(MatchInstrument(*keyboard));
}

TEST_F(HidrawBackendTest, WithoutTheSysfsDescriptorTheReportLengthComesFromTheNode) {
  // Sandboxes and containers may hide sysfs attributes; the node's ioctls still answer.
  bed_->Plug(testbed::HidrawTestbed::Descriptor::NodeOnly);
  auto backend = CreateHidapiBackend();
  const auto instruments = Instruments(*backend);
  ASSERT_EQ(instruments.size(), 1u);
  EXPECT_EQ(instruments[0].inputReportLength, kReportSize);
}

TEST_F(HidrawBackendTest, WritesReportsAndReadsTheAnswerOneReportPerRead) {
  bed_->Plug();
  auto session = OpenSession();
  ASSERT_NE(session, nullptr);
  // The status request goes out as 65-byte reports and its answer comes back as bodies.
  DeviceStatus status;
  ASSERT_TRUE(session->RequestStatus(status, 0x516516));
  EXPECT_FALSE(status.Empty());
  // Several codes in a row arrive whole and in order: reports are never merged or split.
  for (int i = 0; i < 3; ++i) instrument_->CaptureCode();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(NextCode(*session)) << "code " << i;
  EXPECT_EQ(instrument_->Counters().codesSent, 3u);
}

TEST_F(HidrawBackendTest, AReadWithoutReportTimesOutAndTheDeviceStaysUsable) {
  bed_->Plug();
  auto backend = CreateHidapiBackend();
  const auto instruments = Instruments(*backend);
  ASSERT_EQ(instruments.size(), 1u);
  auto device = backend->Open(instruments[0]);
  ASSERT_NE(device, nullptr);
  uint8_t body[kReportBodySize];
  EXPECT_EQ(device->ReadReport(body, 50), HidDevice::ReadResult::Timeout);
  instrument_->CaptureCode();
  EXPECT_EQ(device->ReadReport(body, 5000), HidDevice::ReadResult::Report);
}

TEST_F(HidrawBackendTest, UnplugFailsReadsAndWritesAndAReplugComesBackUnderANewNode) {
  const std::string first = bed_->Plug();
  auto backend = CreateHidapiBackend();
  auto device = backend->Open(Instruments(*backend).at(0));
  ASSERT_NE(device, nullptr);

  bed_->Unplug();
  uint8_t body[kReportBodySize];
  EXPECT_EQ(device->ReadReport(body, 1000), HidDevice::ReadResult::Failed);
  std::array<uint8_t, kReportSize> report{};
  EXPECT_FALSE(device->WriteReport(report));
  EXPECT_TRUE(Instruments(*backend).empty());
  device.reset();

  const std::string second = bed_->Plug();
  EXPECT_NE(second, first);
  const auto instruments = Instruments(*backend);
  ASSERT_EQ(instruments.size(), 1u);
  EXPECT_EQ(instruments[0].path, second);
  auto session = OpenSession();
  ASSERT_NE(session, nullptr);
  instrument_->CaptureCode();
  EXPECT_TRUE(NextCode(*session));
}

TEST_F(HidrawBackendTest, TheSessionReaderEndsOnUnplug) {
  bed_->Plug();
  auto session = OpenSession();
  ASSERT_NE(session, nullptr);
  instrument_->CaptureCode();
  ASSERT_TRUE(NextCode(*session));
  bed_->Unplug();
  DeviceMessage message;
  EXPECT_EQ(session->NextMessage(message, 5s), InstrumentSession::Next::Gone);
}

// The list is up to a look old: the instrument may be unplugged since, and its node
// number given to another device (Linux reuses hidraw numbers). What was opened is read
// from the open node, never copied from the list.
TEST_F(HidrawBackendTest, WhatWasOpenedIsTakenFromTheOpenNodeNotFromTheList) {
  bed_->Plug();
  auto backend = CreateHidapiBackend();
  const HidDeviceInfo listed = Instruments(*backend).at(0);
  auto device = backend->Open(listed);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(MatchInstrument(device->Info()));
  EXPECT_EQ(device->Info().path, listed.path);
  device.reset();

  // A stale entry: the instrument's facts, the node now a keyboard's.
  HidDeviceInfo stale = listed;
  stale.path = bed_->AddKeyboard();
  device = backend->Open(stale);
  ASSERT_NE(device, nullptr);  // a keyboard's node opens; it must not pass for the instrument
  EXPECT_EQ(device->Info().vendorId, 0x046D);
  EXPECT_EQ(device->Info().productId, 0xC31C);
  EXPECT_FALSE(MatchInstrument(device->Info()));
}

// A listener that opens the node on the first "add" it hears of a hidraw device (as a
// udev rule or the program's monitor may) finds it ready: answered, and the instrument.
TEST_F(HidrawBackendTest, ANodeIsReadyWhenItsFirstAddIsHeard) {
  udev* u = udev_new();
  udev_monitor* monitor = udev_monitor_new_from_netlink(u, "udev");
  ASSERT_NE(monitor, nullptr);
  ASSERT_GE(udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr), 0);
  ASSERT_GE(udev_monitor_enable_receiving(monitor), 0);
  auto backend = CreateHidapiBackend();
  // The listener races the plug; several plugs give the race several chances.
  for (int plug = 0; plug < 10; ++plug) {
    std::atomic<bool> heard{false};
    HidDeviceInfo opened;
    bool read = false;
    HidDevice::ReadResult result = HidDevice::ReadResult::Failed;
    std::thread listener([&] {
      pollfd p{udev_monitor_get_fd(monitor), POLLIN, 0};
      while (!heard && poll(&p, 1, 5000) > 0) {
        udev_device* d = udev_monitor_receive_device(monitor);
        if (!d) continue;
        const std::string action = udev_device_get_action(d) ? udev_device_get_action(d) : "";
        const char* node = udev_device_get_devnode(d);
        if (action == "add" && node) {
          heard = true;
          HidDeviceInfo info;
          info.path = node;
          if (auto device = backend->Open(info)) {
            opened = device->Info();
            uint8_t body[kReportBodySize];
            result = device->ReadReport(body, 100);
            read = true;
          }
        }
        udev_device_unref(d);
      }
    });
    bed_->Plug();
    listener.join();
    ASSERT_TRUE(heard) << "plug " << plug;
    ASSERT_TRUE(read) << "plug " << plug << ": the node could not be opened";
    EXPECT_TRUE(MatchInstrument(opened)) << "plug " << plug;
    // Nothing was sent: no report, and surely no byte of the node's inner workings.
    EXPECT_EQ(result, HidDevice::ReadResult::Timeout) << "plug " << plug;
    bed_->Unplug();
    // The "remove" uevents of this plug are not the next plug's "add".
    pollfd p{udev_monitor_get_fd(monitor), POLLIN, 0};
    while (poll(&p, 1, 100) > 0)
      if (udev_device* d = udev_monitor_receive_device(monitor)) udev_device_unref(d);
  }
  udev_monitor_unref(monitor);
  udev_unref(u);
}

}  // namespace
}  // namespace zi516

int main(int argc, char** argv) {
  zi516::testbed::ReexecUnderPreload(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
