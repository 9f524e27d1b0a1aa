#pragma once
// Command registry of zi516-cli. Each command file registers itself with a static
// CliRegistration, so adding a command touches no other file.
#include <functional>
#include <string>
#include <vector>

#include "core/testfiles/rcf.h"

namespace zi516::cli {

struct CliContext {
  std::string device;  // "hid" or "sim": --device, else ZI516_DEVICE, else "hid"
};

// Runs one command; `args` are the words after the command's own words. Returns the exit code.
using CliHandler = std::function<int(const CliContext&, const std::vector<std::string>& args)>;

struct CliCommand {
  std::vector<std::string> words;  // e.g. {"rcf", "dump"}
  std::string usage;               // one line for the help text
  CliHandler run;
};

std::vector<CliCommand>& Commands();

// The program's own words for an RCF file it cannot read: "未知的文件格式！",
// "文件版本错误！", or "Cannot open file PATH".
std::string RcfLoadFailureMessage(RcfResult result, const std::string& path);

struct CliRegistration {
  explicit CliRegistration(CliCommand c) { Commands().push_back(std::move(c)); }
};

}  // namespace zi516::cli
