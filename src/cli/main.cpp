#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"

namespace zi516::cli {

std::vector<CliCommand>& Commands() {
  static std::vector<CliCommand> commands;
  return commands;
}

}  // namespace zi516::cli

namespace {

using namespace zi516::cli;

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: zi516-cli [--device sim|hid] COMMAND ...\n\ncommands:\n");
  for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
  std::fprintf(out, "\nThe device defaults to $ZI516_DEVICE, else hid.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CliContext ctx;
  const char* env = std::getenv("ZI516_DEVICE");
  ctx.device = (env && *env) ? env : "hid";

  // Global options come before the command words.
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    if (args.front() == "--help" || args.front() == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (args.front() == "--device" && args.size() >= 2) {
      ctx.device = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else if (args.front().rfind("--device=", 0) == 0) {
      ctx.device = args.front().substr(9);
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

  // The longest registered word sequence that prefixes the arguments wins.
  const CliCommand* best = nullptr;
  for (const auto& c : Commands()) {
    if (c.words.size() > args.size()) continue;
    bool match = true;
    for (size_t i = 0; i < c.words.size() && match; ++i) match = c.words[i] == args[i];
    if (match && (!best || c.words.size() > best->words.size())) best = &c;
  }
  if (!best) {
    if (!args.empty()) std::fprintf(stderr, "zi516-cli: unknown command '%s'\n", args.front().c_str());
    PrintUsage(stderr);
    return 2;
  }
  std::vector<std::string> rest(args.begin() + static_cast<long>(best->words.size()), args.end());
  return best->run(ctx, rest);
}
