// zi516-cli info / status-command: the instrument's identity, and the debug command that
// asks it to report its state.
#include <cstdio>

#include "cli.h"
#include "core/base/tick.h"
#include "core/device/instrument_session.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zi516-cli: %s\n", message.c_str());
  return 1;
}

std::unique_ptr<InstrumentSession> OpenSession(const CliContext& ctx, std::string& error) {
  return InstrumentSession::Open(CreateBackend(ctx.device), error);
}

int RunInfo(const CliContext& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: zi516-cli info\n");
    return 2;
  }
  std::string error;
  auto session = OpenSession(ctx, error);
  if (!session) return Fail(error);
  DeviceStatus status;
  if (!session->RequestStatus(status, TickCount(), kStatusReplyTimeoutMs))
    return Fail("the instrument did not answer the status request within 5 s");
  std::fputs(DeviceInfoText(status).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunStatusCommand(const CliContext& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: zi516-cli status-command\n");
    return 2;
  }
  std::string error;
  auto session = OpenSession(ctx, error);
  if (!session) return Fail(error);
  // The byte means nothing to the instrument; zero is as good as any.
  const uint8_t payload[1] = {0};
  if (!session->Send(MessageType::kReadStatus, payload))
    return Fail("the read-status command could not be sent");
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
    "status-command        sends the read-status command and ends (the instrument answers with a\n"
    "                        log line, which this command does not wait for)",
    RunStatusCommand,
});

}  // namespace
}  // namespace zi516::cli
