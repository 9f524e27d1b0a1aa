// The simulated instrument's memory between runs: the state file, and the instrument that
// restores it and asks for it to be saved when a download or an update changes it.
#include "core/sim/sim_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>

#include "core/device/framing.h"
#include "core/device/instrument_match.h"
#include "core/io/stream.h"
#include "core/sim/backend_factory.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_content.h"
#include "core/sim/sim_script.h"
#include "support/env.h"
#include "support/scratch_dir_test.h"

namespace zi516::sim {
namespace {

// The serial and checksum are set apart from the factory values so a restored memory can be told
// from the factory one. Each call builds an equal value, so the tests compare against fresh calls.
SimMemory Sample() {
  SimMemory m;
  for (size_t i = 0; i < m.testFile.size(); ++i) m.testFile[i] = static_cast<uint8_t>(i * 7 + 3);
  m.identity = FactoryIdentity();
  m.identity.serialNumber = 123456;
  m.identity.firmwareChecksum = 0x01020304;
  return m;
}

class SimStateTest : public testing_support::ScratchDirTest {};

TEST_F(SimStateTest, RoundTripsIntoAFolderItCreates) {
  // The folder state does not exist yet, so saving has to create it.
  const std::string path = Path("state/sim-instrument");
  ASSERT_TRUE(SaveSimMemory(path, Sample()));
  const auto back = LoadSimMemory(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, Sample());
}

TEST_F(SimStateTest, AMissingOrDamagedFileGivesNothing) {
  const std::string path = Path("s");
  EXPECT_FALSE(LoadSimMemory(path).has_value());
  // An empty path must also give nothing rather than fail in some other way.
  EXPECT_FALSE(LoadSimMemory("").has_value());
  ASSERT_TRUE(SaveSimMemory(path, Sample()));
  std::vector<uint8_t> good;
  ASSERT_TRUE(ReadWholeFile(path, good));

  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // Each damage must make loading fail. The test treats byte 0 as part of the magic, byte 8 as the
  // format and the last byte as part of the check value.
  const Damage damages[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut short", [](auto& b) { b.pop_back(); }},
      {"one byte more", [](auto& b) { b.push_back(0); }},
      {"a test-file byte flipped", [](auto& b) { b[100] ^= 1; }},
      {"another format", [](auto& b) { b[8] = 2; }},
      {"another magic", [](auto& b) { b[0] = 'X'; }},
      {"the check value flipped", [](auto& b) { b.back() ^= 0x80; }},
  };
  for (const Damage& d : damages) {
    // Each damage starts again from an intact copy, so one damage never hides another.
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    EXPECT_FALSE(LoadSimMemory(path).has_value()) << d.name;
  }
}

// Paths in the environment may hold Chinese (a user's name in %LOCALAPPDATA%): they come
// out as UTF-8, the encoding every file function of the programs takes.
TEST_F(SimStateTest, ThePathComesFromTheEnvironment) {
  using testing_support::SetEnv;
  using testing_support::UnsetEnv;
  SetEnv("ZI516_SIM_STATE", Path("仪器状态"));
  EXPECT_EQ(SimStatePath(), Path("仪器状态"));
  // Each variable is removed right after its check so the later checks see the default paths.
  UnsetEnv("ZI516_SIM_STATE");
  SetEnv("ZI516_SIM_CODES", Path("代码表.csv"));
  EXPECT_EQ(SimScriptPath(), Path("代码表.csv"));
  UnsetEnv("ZI516_SIM_CODES");
#ifdef _WIN32
  // LOCALAPPDATA is saved and put back so the rest of the process keeps the real value.
  const std::string saved = testing_support::GetEnv("LOCALAPPDATA");
  SetEnv("LOCALAPPDATA", Path("张三"));
  const std::string path = SimStatePath();
  SetEnv("LOCALAPPDATA", saved);
  // The state lives at zi516\sim-instrument under LOCALAPPDATA.
  EXPECT_EQ(path, Path("张三") + "\\zi516\\sim-instrument");
#else
  // XDG_STATE_HOME takes precedence; without it, the path falls back to HOME/.local/state.
  SetEnv("XDG_STATE_HOME", Path("张三"));
  const std::string path = SimStatePath();
  UnsetEnv("XDG_STATE_HOME");
  EXPECT_EQ(path, Path("张三") + "/zi516/sim-instrument");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(SimStatePath(), std::string(home) + "/.local/state/zi516/sim-instrument");
  }
#endif
  // The memory goes into that folder and comes back from it.
  ASSERT_TRUE(SaveSimMemory(path, Sample()));
  EXPECT_EQ(LoadSimMemory(path), Sample());
}

TEST(SimInstrumentMemory, RestoredMemoryIsWhatTheInstrumentReportsAndADownloadAsksToKeepIt) {
  auto clock = std::make_shared<ManualSimClock>(1000);
  SimBackend backend(clock);
  SimInstrument& instrument = backend.Instrument();
  const SimMemory factory = instrument.Memory();
  // The factory memory's identity must agree with the checksum the instrument reports.
  EXPECT_EQ(factory.identity.firmwareChecksum, instrument.FirmwareChecksum());
  EXPECT_EQ(std::vector<uint8_t>(factory.testFile.begin(), factory.testFile.end()), FactoryTestFile());

  instrument.RestoreMemory(Sample());
  EXPECT_EQ(instrument.Memory(), Sample());
  EXPECT_EQ(instrument.Identity().serialNumber, 123456u);
  EXPECT_EQ(instrument.FirmwareChecksum(), 0x01020304u);

  std::atomic<int> saves{0};
  // The counter is atomic so it may be incremented from whatever thread runs the callback.
  instrument.SetMemoryCallback([&] { ++saves; });
  instrument.Plug();
  auto devices = backend.Enumerate();
  auto device = backend.Open(*FindInstrument(devices));
  ASSERT_NE(device, nullptr);
  // An upload request changes nothing that is kept; a download does.
  for (const auto& report : FrameHostMessage(MessageType::kUploadRequest, std::vector<uint8_t>(4, 0))) {
    ASSERT_TRUE(device->WriteReport(report));
  }
  // The count is read only after Sync, once the written reports have been handled.
  instrument.Sync();
  EXPECT_EQ(saves.load(), 0);
  const std::vector<uint8_t> image(kTestFileImageSize, 0x42);
  for (const auto& report : FrameHostMessage(MessageType::kTestFileDownload, image)) {
    ASSERT_TRUE(device->WriteReport(report));
  }
  instrument.Sync();
  // One download gives exactly one request to save.
  EXPECT_EQ(saves.load(), 1);
  EXPECT_EQ(instrument.Memory().testFile[0], 0x42);
}

TEST_F(SimStateTest, TheSimBackendKeepsADownloadForItsNextRun) {
  // This variable points the sim backend's state file into the scratch folder, so each
  // CreateBackend("sim") below reads and writes Path("kept").
  testing_support::SetEnv("ZI516_SIM_STATE", Path("kept"));
  const std::vector<uint8_t> image(kTestFileImageSize, 0x5A);
  {
    auto backend = CreateBackend("sim");
    ASSERT_NE(backend, nullptr);
    auto& instrument = static_cast<SimBackend&>(*backend).Instrument();
    EXPECT_EQ(instrument.TestFile(), FactoryTestFile()) << "no state file: the factory state";
    auto devices = backend->Enumerate();
    auto device = backend->Open(*FindInstrument(devices));
    ASSERT_NE(device, nullptr);
    for (const auto& report : FrameHostMessage(MessageType::kTestFileDownload, image)) {
      ASSERT_TRUE(device->WriteReport(report));
    }
    // Gone at once, as when zi516-cli ends right after sending: what reached the
    // instrument is still acted on and kept.
  }
  {
    auto backend = CreateBackend("sim");
    EXPECT_EQ(static_cast<SimBackend&>(*backend).Instrument().TestFile(), image);
  }
  // Three bytes make a damaged state file, so the next backend must start from the factory state.
  ASSERT_TRUE(WriteWholeFile(Path("kept"), {1, 2, 3}));  // damaged
  {
    auto backend = CreateBackend("sim");
    EXPECT_EQ(static_cast<SimBackend&>(*backend).Instrument().TestFile(), FactoryTestFile());
  }
  // The variable is removed so later tests do not inherit this state file.
  testing_support::UnsetEnv("ZI516_SIM_STATE");
}

}  // namespace
}  // namespace zi516::sim
