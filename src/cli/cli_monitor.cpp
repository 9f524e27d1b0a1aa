// zi516-cli monitor: every code the instrument captures, one line each, as it arrives.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

#include "cli.h"
#include "cli/lib/code_output.h"
#include "core/device/code_record.h"
#include "core/device/instrument_session.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

constexpr const char* kUsage = "monitor [--count N] [--seconds S] [--format text|csv|jsonl]";

// Set by SIGINT/SIGTERM; the loop looks at it between waits.
volatile std::sig_atomic_t gStop = 0;

extern "C" void OnStopSignal(int) { gStop = 1; }

void InstallStopHandlers() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

bool PrintLine(const std::string& line) {
  // One flush per line, so a pipe sees each code at once.
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

int RunMonitor(const CliContext& ctx, const std::vector<std::string>& args) {
  std::string error;
  const auto options = ParseMonitorArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "zi516-cli monitor: %s\nusage: zi516-cli %s\n", error.c_str(), kUsage);
    return 2;
  }
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!session) {
    std::fprintf(stderr, "zi516-cli: %s\n", error.c_str());
    return 1;
  }
  InstallStopHandlers();

  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  if (options->seconds)
    deadline = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options->seconds));

  if (const std::string header = HeaderLine(options->format); !header.empty() && !PrintLine(header)) return 1;
  unsigned long printed = 0;
  DeviceMessage message;
  while (!gStop && (!options->count || printed < *options->count)) {
    auto wait = std::chrono::milliseconds(100);
    if (deadline) {
      const auto left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) break;
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    const auto next = session->NextMessage(message, wait);
    if (next == InstrumentSession::Next::Gone) {
      std::fprintf(stderr, "zi516-cli: the instrument was disconnected\n");
      return 1;
    }
    if (next != InstrumentSession::Next::Message) continue;
    const std::string_view payload(reinterpret_cast<const char*>(message.Payload.data()),
                                   message.Payload.size());
    if (message.Type == MessageType::kCodeCaptured) {
      const CodeRecord record = ParseCodeRecord(message.Payload);
      if (!PrintLine(CodeLine(options->format, record, LocalArrivalTime(std::chrono::system_clock::now()))))
        return 1;  // stdout closed (e.g. the reading end of a pipe went away)
      ++printed;
    } else if (message.Type == MessageType::kLogLine) {
      std::fprintf(stderr, "%s\n", LogLineText(payload).c_str());
    }
  }
  return 0;
}

CliRegistration monitorCommand({
    {"monitor"},
    std::string(kUsage) +
        "\n                        prints each captured code (time, format, carrier kHz, amplitude V, full "
        "code);\n"
        "                        log lines go to stderr; stops after N codes, S seconds or Ctrl+C",
    RunMonitor,
});

}  // namespace
}  // namespace zi516::cli
