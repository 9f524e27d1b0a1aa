// zi516-cli wave: the instrument's carrier waveforms, switched on for the run and off again
// at its end.
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli.h"
#include "cli/lib/code_output.h"
#include "cli/lib/stop_signal.h"
#include "cli/lib/wave_output.h"
#include "core/device/instrument_session.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

// Shared by the usage message and the help text of the registration at the end.
constexpr const char* kUsage = "wave [--count N] [--format csv|jsonl]";
// The instrument sends several waveforms a second while switched on.
constexpr auto kFirstWaveTimeout = std::chrono::seconds(5);

// Prints the reason on stderr with the command name in front, then returns whatever Usage gives
// for the usage line.
int WaveUsage(const std::string& error) {
  std::fprintf(stderr, "zi516-cli wave: %s\n", error.c_str());
  return Usage(kUsage);
}

// Receives and prints waveforms until `count` (if given) or a stop; the switch is the
// caller's.
int PrintWaves(InstrumentSession& session, std::optional<unsigned long> count, bool jsonl) {
  using Clock = std::chrono::steady_clock;
  // The deadline is reset after every printed waveform, so the 5 s limit bounds each gap between
  // waveforms, not only the wait for the first.
  auto deadline = Clock::now() + kFirstWaveTimeout;
  unsigned long printed = 0;
  DeviceMessage message;
  // Without a count the loop runs until a stop is requested.
  while (!StopRequested() && (!count || printed < *count)) {
    if (Clock::now() >= deadline) {
      return Fail("the instrument sent no waveform within 5 s");
    }
    // Waiting in 100 ms slices checks the stop request and the deadline several times a second.
    const auto next = session.WaitForMessage(MessageType::kWaveform, message, std::chrono::milliseconds(100));
    if (next == InstrumentSession::Next::Gone) {
      return Fail("the instrument was disconnected");
    }
    // Any result other than a message or a lost instrument simply waits again.
    if (next != InstrumentSession::Next::Message) continue;
    const auto samples = WaveSamples(message.Payload);
    // The csv header goes out once, before the first row, with the sample count of that first
    // waveform; jsonl has no header. A failed print ends the run with 1.
    if (printed == 0 && !jsonl && !PrintLine(WaveHeader(false, samples.size()))) return 1;
    if (!PrintLine(WaveLine(jsonl, samples, LocalArrivalTime(std::chrono::system_clock::now())))) return 1;
    ++printed;
    deadline = Clock::now() + kFirstWaveTimeout;
  }
  return 0;
}

int RunWave(const CliContext& ctx, const std::vector<std::string>& args) {
  std::optional<unsigned long> count;
  bool jsonl = false;
  // Every option takes a value, written as "--name=value" or as the next word; a last word without
  // one is an error.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return WaveUsage(name + " needs a value");
    }
    if (name == "--count") {
      // The monitor's rules for a count.
      std::string error;
      // The count is checked by the monitor's parser, so the same whole-number, at-least-1 rule
      // and error text apply.
      const auto parsed = ParseMonitorArgs({"--count", value}, error);
      if (!parsed) return WaveUsage(error);
      count = parsed->count;
    } else if (name == "--format" && (value == "csv" || value == "jsonl")) {
      jsonl = value == "jsonl";
    } else if (name == "--format") {
      return WaveUsage("--format must be csv or jsonl, not '" + value + "'");
    } else {
      return WaveUsage("unknown option '" + name + "'");
    }
  }
  std::string error;
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!session) {
    return Fail(error);
  }
  // Installed before the switch-on, so a stop request ends the loop in PrintWaves and the
  // switch-off below still runs.
  InstallStopHandlers();
  const uint8_t on[1] = {1};
  if (!session->Send(MessageType::kWaveformSwitch, on)) {
    return Fail("the waveform switch could not be sent");
  }
  const int rc = PrintWaves(*session, count, jsonl);
  // Whatever ended the run, the instrument stops sending (a lost instrument needs nothing).
  const uint8_t off[1] = {0};
  // The switch-off is always attempted. Its failure is reported only when the run itself
  // succeeded; otherwise the run's own code is kept.
  if (!session->Send(MessageType::kWaveformSwitch, off) && rc == 0) {
    return Fail("the waveform switch could not be sent");
  }
  return rc;
}

CliRegistration waveCommand({
    {"wave"},
    std::string(kUsage) +
        "\n                        switches the carrier waveform on and prints each one (csv: time and\n"
        "                        5000 samples a row; jsonl: {\"time\",\"samples\"}); stops after N or on\n"
        "                        Ctrl+C and switches the waveform off again",
    RunWave,
});

}  // namespace
}  // namespace zi516::cli
