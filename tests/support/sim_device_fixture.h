#pragma once
// A plugged simulated instrument on a manual clock, opened through the device interface
// as the program opens a real one, with the ring and assemblers a reader needs.
#include <gtest/gtest.h>

#include <memory>

#include "core/device/framing.h"
#include "core/device/instrument_match.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/sim/sim_backend.h"

namespace zi516::testing_support {

class SimDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.Instrument().Plug();
    const auto devices = backend.Enumerate();
    const HidDeviceInfo* info = FindInstrument(devices);
    ASSERT_NE(info, nullptr);
    device = backend.Open(*info);
    ASSERT_NE(device, nullptr);
  }
  // The reader goes before the device, the ring and the assemblers it uses.
  void TearDown() override { reader.reset(); }

  void StartReader(TDevInThread::PostReport post) {
    reader = std::make_unique<TDevInThread>(*device, *ring, *reply, std::move(post));
  }

  std::shared_ptr<sim::ManualSimClock> clock = std::make_shared<sim::ManualSimClock>(1000);
  sim::SimBackend backend{clock};
  std::unique_ptr<HidDevice> device;
  std::unique_ptr<ReportRing> ring = std::make_unique<ReportRing>();
  std::unique_ptr<MessageAssembler> reply = std::make_unique<MessageAssembler>();
  std::unique_ptr<MessageAssembler> inbound = std::make_unique<MessageAssembler>();
  std::unique_ptr<TDevInThread> reader;
};

}  // namespace zi516::testing_support
