// zi516-cli monitor: every code the instrument captures, one line each, as it arrives.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli.h"
#include "cli/lib/check_report.h"
#include "cli/lib/code_output.h"
#include "cli/lib/stop_signal.h"
#include "core/device/code_record.h"
#include "core/device/instrument_session.h"
#include "core/device/link_stats.h"
#include "core/io/stream.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

// On a parse error both usage lines are printed together, and both are joined into the help text
// below.
constexpr const char* kUsage = "monitor [--count N] [--seconds S] [--format text|csv|jsonl]";
constexpr const char* kCheckUsage = "monitor --expect EXPECTED.csv [--timeout S] [--any-order]";

// Checks the captures against the expected list; 0 when every expected code passed.
int RunCheck(InstrumentSession& session, const MonitorOptions& options, std::vector<ExpectedCode> expected) {
  using Clock = std::chrono::steady_clock;
  CheckReport check(std::move(expected), options.anyOrder);
  const auto timeout =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeoutSeconds));
  // The deadline is for the next code, not the whole run; it is pushed back after each judged
  // capture and after each timeout.
  auto deadline = Clock::now() + timeout;
  DeviceMessage message;
  while (!StopRequested() && !check.Done()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      // On a timeout the report's lines are printed and a fresh full timeout begins. The loop
      // itself ends only when the report is Done or a stop is requested.
      for (const auto& line : check.TimedOut(options.timeoutSeconds))
        if (!PrintLine(line)) return 1;
      deadline = Clock::now() + timeout;
      continue;
    }
    const auto wait =
        std::min(std::chrono::milliseconds(100), std::chrono::ceil<std::chrono::milliseconds>(left));
    const auto next = session.NextMessage(message, wait);
    if (next == InstrumentSession::Next::Gone) {
      return Fail("the instrument was disconnected");
    }
    if (next != InstrumentSession::Next::Message) continue;
    if (message.Type == MessageType::kCodeCaptured) {
      const std::string line = check.Captured(ParseCodeRecord(message.Payload),
                                              LocalArrivalTime(std::chrono::system_clock::now()));
      if (!PrintLine(line)) return 1;
      // The wait for the next code starts again with each judged capture.
      if (line.rfind("EXTRA", 0) != 0) deadline = Clock::now() + timeout;
    } else if (message.Type == MessageType::kLogLine) {
      const std::string_view payload(reinterpret_cast<const char*>(message.Payload.data()),
                                     message.Payload.size());
      // Log lines go to standard error so that standard output holds only the check's lines.
      std::fprintf(stderr, "%s\n", LogLineText(payload).c_str());
    }
  }
  // The summary is also printed after a stop, and the exit code still depends on whether every
  // expected code passed.
  if (!PrintLine(check.Summary())) return 1;
  return check.AllPassed() ? 0 : 1;
}

int RunMonitor(const CliContext& ctx, const std::vector<std::string>& args) {
  std::string error;
  const auto options = ParseMonitorArgs(args, error);
  if (!options) {
    // A parse error exits with 2, the usage code, listing both forms of the command.
    std::fprintf(stderr, "zi516-cli monitor: %s\nusage: zi516-cli %s\n       zi516-cli %s\n", error.c_str(),
                 kUsage, kCheckUsage);
    return 2;
  }
  std::optional<std::vector<ExpectedCode>> expected;
  // The expected list is read and parsed before the instrument is opened, so a bad file fails
  // without touching the device.
  if (options->expectPath) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(*options->expectPath, bytes)) {
      return Fail("cannot read " + *options->expectPath);
    }
    expected = ParseExpectedCodes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  error);
    if (!expected) {
      return Fail(*options->expectPath + ": " + error);
    }
  }
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!session) {
    return Fail(error);
  }
  // Installed before either loop, so a stop request ends monitoring through the normal return
  // paths.
  InstallStopHandlers();
  // With --expect the check loop takes over; of the options it uses only anyOrder and
  // timeoutSeconds, so format, count and seconds play no part there.
  if (expected) return RunCheck(*session, *options, std::move(*expected));

  using Clock = std::chrono::steady_clock;
  // Without --seconds there is no deadline; the run then ends only on the count, a stop or an
  // error.
  std::optional<Clock::time_point> deadline;
  if (options->seconds)
    deadline = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options->seconds));

  // Formats with no header give an empty string and print nothing here.
  if (const std::string header = HeaderLine(options->format); !header.empty() && !PrintLine(header)) return 1;
  unsigned long printed = 0;
  DeviceMessage message;
  // A soak run samples the queue's depth from outside.
  const std::string statsPath = LinkStatsPath();
  LinkStats stats;
  auto statsDue = Clock::now();
  // printed counts code lines only, so log lines never use up --count.
  while (!StopRequested() && (!options->count || printed < *options->count)) {
    if (!statsPath.empty() && Clock::now() >= statsDue) {
      stats.queuedReports = session->QueuedReports();
      WriteLinkStats(statsPath, stats);
      statsDue = Clock::now() + std::chrono::milliseconds(kLinkStatsIntervalMs);
    }
    auto wait = std::chrono::milliseconds(100);
    if (deadline) {
      const auto left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) break;
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    const auto next = session->NextMessage(message, wait);
    if (next == InstrumentSession::Next::Gone) {
      return Fail("the instrument was disconnected");
    }
    if (next != InstrumentSession::Next::Message) continue;
    // Counted for every message, log lines included, unlike printed.
    ++stats.messages;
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
  // Reaching the count, the deadline or a stop all end with 0.
  return 0;
}

CliRegistration monitorCommand({
    {"monitor"},
    std::string(kUsage) + "\n  " + kCheckUsage +
        "\n                        prints each captured code (time, format, carrier kHz, amplitude V, full "
        "code);\n"
        "                        log lines go to stderr; stops after N codes, S seconds or Ctrl+C\n"
        "                        --expect: checks the captures against a list (PASS/FAIL per code,\n"
        "                        exit status 0 only when all passed; S: longest wait per code, 30)",
    RunMonitor,
});

}  // namespace
}  // namespace zi516::cli
