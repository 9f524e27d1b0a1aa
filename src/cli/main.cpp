/*
 * Entry point of zi516-cli. It takes the device from ZI516_DEVICE and the leading options and
 * checks it. It then runs the registered command whose words begin the arguments, passing on the
 * words that remain. The helpers give commands one way to report failures (exit 1), usage errors
 * (exit 2) and printed lines.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "core/base/command_line.h"
#include "core/base/tick.h"
#include "core/device/hid/hid_device.h"

namespace zi516::cli {

std::vector<CliCommand>& Commands() {
  // A function-local static is built on first use, so it exists whenever anything first calls
  // Commands.
  static std::vector<CliCommand> commands;
  return commands;
}

// Returns 1 so a command can end with return Fail(...).
int Fail(const std::string& message) { return FailPlain("zi516-cli: " + message); }

int FailPlain(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

bool RequestStatusOrSay(InstrumentSession& session, DeviceStatus& status) {
  bool sent = false;
  // The tick count serves as the request's nonce. On failure, a reader that has ended is reported
  // first, then a request never sent, then a missing answer.
  if (session.RequestStatus(status, TickCount(), kStatusReplyTimeoutMs, &sent)) return true;
  if (session.ReaderEnded())
    Fail("the instrument was disconnected");
  else if (!sent)
    Fail("the status request could not be sent to the instrument");
  else
    Fail("the instrument did not answer the status request within 5 s");
  return false;
}

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: zi516-cli %s\n", usage);
  return 2;
}

bool PrintLine(const std::string& line) {
  // False when any write or the flush fails, for example on a closed pipe, so a command can stop
  // printing.
  return std::fputs(line.c_str(), stdout) >= 0 && std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

}  // namespace zi516::cli

namespace {

using namespace zi516::cli;

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: zi516-cli [--device sim|hid] COMMAND ...\n\ncommands:\n");
  for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
  std::fprintf(out, "\nThe device defaults to $ZI516_DEVICE, else hid.\n");
  if (!zi516::kHidapiBuilt) std::fprintf(out, "This build has no HID support: only sim works.\n");
}

}  // namespace

int main(int argc, char** argv) {
  zi516::UseUtf8Output();
  std::vector<std::string> args = zi516::Utf8Arguments(argc, argv);
  CliContext ctx;
  const std::string env = zi516::EnvironmentUtf8("ZI516_DEVICE");
  ctx.device = env.empty() ? "hid" : env;
  // A non-empty ZI516_DEVICE counts as an explicit choice, just like --device.
  bool deviceChosen = !env.empty();

  // Global options come before the command words.
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    if (args.front() == "--help" || args.front() == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (args.front() == "--device" && args.size() >= 2) {
      ctx.device = args[1];
      deviceChosen = true;
      args.erase(args.begin(), args.begin() + 2);
    } else if (args.front().rfind("--device=", 0) == 0) {
      // Skips the 9 characters of "--device=".
      ctx.device = args.front().substr(9);
      deviceChosen = true;
      args.erase(args.begin());
    } else {
      std::fprintf(stderr, "zi516-cli: unknown option %s\n", args.front().c_str());
      PrintUsage(stderr);
      return 2;
    }
  }
  if (ctx.device != "sim" && ctx.device != "hid") {
    std::fprintf(stderr, "zi516-cli: unknown device '%s' (use sim or hid)\n", ctx.device.c_str());
    return 2;
  }
  // Asked for by name, real instruments are refused at once; by default only the commands
  // that need a device fail (rcf dump and make work as everywhere).
  if (deviceChosen && ctx.device == "hid" && !zi516::kHidapiBuilt) {
    std::fprintf(stderr, "zi516-cli: this build has no HID support (use --device sim)\n");
    return 2;
  }

  // The longest registered word sequence that prefixes the arguments wins.
  const CliCommand* best = nullptr;
  for (const auto& c : Commands()) {
    if (c.words.size() > args.size()) continue;
    bool match = true;
    for (size_t i = 0; i < c.words.size() && match; ++i) match = c.words[i] == args[i];
    // Longer sequences win: with commands "rcf" and "rcf dump", the arguments rcf dump a.json run
    // rcf dump with the rest {a.json}.
    if (match && (!best || c.words.size() > best->words.size())) best = &c;
  }
  if (!best) {
    // With no arguments at all, only the usage is printed.
    if (!args.empty()) std::fprintf(stderr, "zi516-cli: unknown command '%s'\n", args.front().c_str());
    PrintUsage(stderr);
    return 2;
  }
  std::vector<std::string> rest(args.begin() + static_cast<long>(best->words.size()), args.end());
  return best->run(ctx, rest);
}
