// Writes the first seeds of the targets whose inputs the test data does not hold as files:
// messages framed as the simulated instrument frames them, its state file, and small texts
// of each format. Run once as `make_seeds DIR`; scripts/fuzz.sh grows and minimises from
// there. Each file's name says what it holds.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/firmware_constants.h"
#include "core/device/framing.h"
#include "core/io/stream.h"
#include "core/shell/instance_message.h"
#include "core/sim/sim_content.h"
#include "core/sim/sim_protocol.h"
#include "core/sim/sim_state.h"

namespace {

using namespace zi516;
namespace fs = std::filesystem;

void Write(const fs::path& dir, const std::string& target, const std::string& name,
           const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir / target);
  if (!WriteWholeFile((dir / target / name).string(), bytes)) {
    std::fprintf(stderr, "cannot write %s\n", (dir / target / name).string().c_str());
    std::exit(1);
  }
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Input of fuzz_inbound: the report at which the status request starts, then the reports.
std::vector<uint8_t> Inbound(uint8_t requestAt,
                             const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& messages) {
  std::vector<uint8_t> out{requestAt};
  for (const auto& [type, payload] : messages)
    for (const auto& body : sim::FrameInstrumentMessage(type, payload))
      out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  sim::SimRandom random(0x516);

  // What the instrument sends, one message of each kind, and a status reply for the request
  // the target makes (nonce 0x12345678).
  const auto code = sim::EncodeCodeRecord(sim::RandomCapture(random));
  const std::string logText = sim::RandomLogLine(random);
  std::vector<uint8_t> logLine(logText.begin(), logText.end());
  logLine.push_back(0);
  const auto wave = sim::MakeWaveform(random, 3800);
  const auto testFile = sim::FactoryTestFile();
  const auto identity = sim::FactoryIdentity().ToBytes();
  const auto scrambled = sim::ScrambleStatus(identity, 0x12345678u, kStatusAddend);
  const std::vector<uint8_t> status(scrambled.begin(), scrambled.end());
  Write(dir, "inbound", "code", Inbound(255, {{MessageType::kCodeCaptured, code}}));
  Write(dir, "inbound", "log_line", Inbound(255, {{MessageType::kLogLine, logLine}}));
  Write(dir, "inbound", "waveform", Inbound(255, {{MessageType::kWaveform, wave}}));
  Write(dir, "inbound", "test_file", Inbound(255, {{MessageType::kTestFileUpload, testFile}}));
  Write(dir, "inbound", "status_reply", Inbound(0, {{MessageType::kStatusReply, status}}));
  Write(dir, "inbound", "code_then_status_then_log",
        Inbound(2, {{MessageType::kCodeCaptured, code},
                    {MessageType::kStatusReply, status},
                    {MessageType::kLogLine, logLine}}));

  sim::SimMemory memory;
  std::copy(testFile.begin(), testFile.end(), memory.testFile.begin());
  memory.identity = sim::FactoryIdentity();
  std::vector<uint8_t> state{0};
  const auto stateFile = sim::FormatSimMemory(memory);
  state.insert(state.end(), stateFile.begin(), stateFile.end());
  Write(dir, "sim_state", "factory", state);

  Write(dir, "sim_script", "three_codes",
        Text("format,full_code,carrier_khz,amplitude_v\nNEC,00FF-45BA,38.00,1.25\nRC5,\"1,2,3\",,0.5\n"
             "\"长格式\",A1 B2,,\n"));
  Write(dir, "expected_codes", "bounds",
        Text("format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v\nNEC,00FF-45BA,37,39,0.5\n"
             "RC5,\"1,2\",,,\n\"格式\",A,,40,\n"));
  Write(dir, "recent_files", "three_lines", Text("C:\\测试\\a.RCF\r\nb.rcf\n\r\nD:/c.RCF"));
  const std::string argument = "C:\\test\\a.RCF";
  std::vector<uint8_t> message{16};
  const auto framed = FrameInstanceMessage(std::vector<uint8_t>(argument.begin(), argument.end() + 1));
  message.insert(message.end(), framed.begin(), framed.end());
  Write(dir, "instance_message", "argument", message);
  return 0;
}
