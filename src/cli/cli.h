#pragma once
// Command registry of zi516-cli. Each command file registers itself with a static
// CliRegistration, so adding a command touches no other file.
#include <functional>
#include <string>
#include <vector>

#include "core/device/instrument_session.h"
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

// A command's failure: `message` on standard error, after "zi516-cli: ", and exit code 1.
int Fail(const std::string& message);
// Requests the instrument's status for a command; on failure says why (not written, the
// instrument gone, no answer in time) and returns false.
bool RequestStatusOrSay(InstrumentSession& session, DeviceStatus& status);
// The same for messages that stand on their own (the program's own texts): no prefix.
int FailPlain(const std::string& message);
// Wrong arguments: "usage: zi516-cli USAGE" on standard error, and exit code 2.
int Usage(const char* usage);
// One line on standard output, flushed at once so that a pipe sees it; false when the
// output is gone (e.g. the reading end of a pipe closed).
bool PrintLine(const std::string& line);

struct CliRegistration {
  explicit CliRegistration(CliCommand c) { Commands().push_back(std::move(c)); }
};

}  // namespace zi516::cli
