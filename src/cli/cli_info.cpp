// zi516-cli info / status-command: the instrument's identity, and the debug command that
// asks it to report its state.
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli.h"
#include "cli/lib/code_output.h"
#include "cli/lib/stop_signal.h"
#include "core/base/tick.h"
#include "core/device/instrument_session.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

// Opens the instrument through the backend chosen for the context's device; on failure the session
// is null and error says why.
std::unique_ptr<InstrumentSession> OpenSession(const CliContext& ctx, std::string& error) {
  return InstrumentSession::Open(CreateBackend(ctx.device), error);
}

int RunInfo(const CliContext& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) {
    return Usage("info");
  }
  std::string error;
  auto session = OpenSession(ctx, error);
  if (!session) return Fail(error);
  DeviceStatus status;
  // RequestStatusOrSay prints its own reason, so only the exit code is returned.
  if (!RequestStatusOrSay(*session, status)) return 1;
  std::fputs(DeviceInfoText(status).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunStatusCommand(const CliContext& ctx, const std::vector<std::string>& args) {
  std::optional<double> wait;
  if (!args.empty()) {
    std::string error;
    // Accepts --wait S as two words or --wait=S as one; substr(7) drops the seven characters of
    // "--wait=". Any other shape gives nullopt with an empty error, so only the usage line is
    // printed.
    wait = args.size() == 2 && args[0] == "--wait" ? ParseSeconds("--wait", args[1], error)
           : args.size() == 1 && args[0].rfind("--wait=", 0) == 0
               ? ParseSeconds("--wait", args[0].substr(7), error)
               : std::nullopt;
    if (!wait) {
      std::fprintf(stderr, "%s%susage: zi516-cli status-command [--wait S]\n", error.c_str(),
                   error.empty() ? "" : "\n");
      return 2;
    }
  }
  std::string error;
  auto session = OpenSession(ctx, error);
  if (!session) return Fail(error);
  // The byte means nothing to the instrument; zero is as good as any.
  const uint8_t payload[1] = {0};
  if (!session->Send(MessageType::kReadStatus, payload))
    return Fail("the read-status command could not be sent");
  // Without --wait the command ends with exit 0 as soon as the message is sent, and no answer is
  // read.
  if (!wait) return 0;
  // The instrument answers with log lines; print what comes within the wait.
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*wait));
  // Installed before the loop so that a stop request ends the loop and the command returns 0.
  InstallStopHandlers();
  DeviceMessage message;
  while (!StopRequested()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) break;
    // Each wait is at most 100 ms so a stop request is noticed soon. Rounding the rest up keeps a
    // last fraction of a millisecond from becoming a zero wait.
    const auto next = session->WaitForMessage(
        MessageType::kLogLine, message,
        std::min(std::chrono::milliseconds(100), std::chrono::ceil<std::chrono::milliseconds>(left)));
    if (next == InstrumentSession::Next::Gone) return Fail("the instrument was disconnected");
    // Any outcome other than a message or Gone just loops back to check the stop flag and the
    // deadline.
    if (next != InstrumentSession::Next::Message) continue;
    const std::string_view payload(reinterpret_cast<const char*>(message.Payload.data()),
                                   message.Payload.size());
    // A failed print or flush, as when the reader of a pipe has gone, ends the command with 1.
    if (std::printf("%s\n", LogLineText(payload).c_str()) < 0 || std::fflush(stdout) != 0) return 1;
  }
  return 0;
}

CliRegistration infoCommand({
    {"info"},
    "info                  the instrument's identity: serial number, hardware, BIOS and firmware\n"
    "                        versions, firmware date (exit status 1 when no instrument answers in 5 s)",
    RunInfo,
});

CliRegistration statusCommand({
    {"status-command"},
    "status-command [--wait S]  sends the read-status command; with --wait prints the log lines\n"
    "                        the instrument sends within S seconds (its answer), else ends at once",
    RunStatusCommand,
});

}  // namespace
}  // namespace zi516::cli
