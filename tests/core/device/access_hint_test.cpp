#include "core/device/access_hint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zi516 {
namespace {

// The command the hint gives installs the very rule the package ships, as a rule of its own.
TEST(AccessHint, TheCommandInstallsTheShippedRule) {
  std::ifstream in(ZI516_SOURCE_DIR "/resources/linux/70-zi516.rules");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  std::string ruleLine;
  for (std::string line; std::getline(text, line);)
    if (!line.empty() && line[0] != '#') {
      EXPECT_TRUE(ruleLine.empty()) << "more than one rule line";
      ruleLine = line;
    }
  EXPECT_EQ(ruleLine, kUdevRule);

  const std::string command = UdevRuleInstallCommand();
  EXPECT_NE(command.find(std::string("'") + kUdevRule + "'"), std::string::npos) << command;
  EXPECT_NE(command.find("/etc/udev/rules.d/70-zi516.rules"), std::string::npos);
  EXPECT_NE(command.find("udevadm trigger"), std::string::npos);
  // The rule holds no single quote that would end the quoted argument early.
  EXPECT_EQ(std::string(kUdevRule).find('\''), std::string::npos);

  const std::string hint = NoAccessHint("/dev/hidraw7");
  EXPECT_NE(hint.find("/dev/hidraw7"), std::string::npos);
  EXPECT_NE(hint.find(command), std::string::npos);
}

}  // namespace
}  // namespace zi516
