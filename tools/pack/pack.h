#pragma once
// Command registry of zi516-pack: each command file registers itself, so adding a
// command touches no other file.
#include <functional>
#include <string>
#include <vector>

namespace zi516::pack {

using PackHandler = std::function<int(const std::vector<std::string>& args)>;

struct PackCommand {
  std::string name;   // e.g. "compress"
  std::string usage;  // one line for the help text
  PackHandler run;
};

std::vector<PackCommand>& Commands();

struct PackRegistration {
  explicit PackRegistration(PackCommand c) { Commands().push_back(std::move(c)); }
};

}  // namespace zi516::pack
