/*
 * Entry point of zi516-pack: runs the registered command named by the first argument with the
 * remaining arguments as its input; otherwise it prints usage.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/command_line.h"
#include "pack.h"

namespace zi516::pack {

std::vector<PackCommand>& Commands() {
  // As a function-local static, this is already constructed when registrations in other files'
  // static initializers reach it, whatever the initialization order.
  static std::vector<PackCommand> commands;
  return commands;
}

}  // namespace zi516::pack

int main(int argc, char** argv) {
  using namespace zi516::pack;
  zi516::UseUtf8Output();
  std::vector<std::string> args = zi516::Utf8Arguments(argc, argv);
  if (!args.empty() && args.front() != "--help" && args.front() != "-h") {
    for (const auto& c : Commands()) {
      if (c.name == args.front()) return c.run({args.begin() + 1, args.end()});
    }
    std::fprintf(stderr, "zi516-pack: unknown command '%s'\n", args.front().c_str());
  }
  // With no arguments, usage goes to stderr and the exit code is 2. With --help or -h it goes to
  // stdout with 0. After an unknown command it goes to stdout with 2.
  FILE* out = args.empty() ? stderr : stdout;
  std::fprintf(out, "usage: zi516-pack COMMAND ...\n\ncommands:\n");
  for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
  return args.empty() ? 2 : (args.front() == "--help" || args.front() == "-h" ? 0 : 2);
}
