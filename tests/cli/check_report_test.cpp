// monitor --expect: the lines of the check of a list in order and in any order, and its options.
#include "cli/lib/check_report.h"

#include <gtest/gtest.h>

#include "cli/lib/code_output.h"
#include "support/expected_codes.h"

namespace zi516::cli {
namespace {

constexpr const char* kTime = testing_support::kCaptureTime;
constexpr const char* kHeader = testing_support::kExpectedHeader;
using testing_support::Capture;
using testing_support::ExpectedList;

// rfind(prefix, 0) == 0 tests only that a line starts with the prefix; after the arrow comes the
// captured code as CodeLine prints it.
TEST(CheckReport, InOrderJudgesEachCaptureAgainstTheAwaitedCode) {
  // Passing false asks for in-order checking: each capture is judged against the next code still
  // awaited, whether it matches or not.
  CheckReport check(ExpectedList("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), false);
  EXPECT_EQ(check.Captured(Capture("NEC", "1"), kTime).rfind("PASS  1/3  NEC 1  <-  ", 0), 0u);
  // The second press gave code 3: code 2 fails with what was captured and why.
  EXPECT_EQ(check.Captured(Capture("NEC", "3"), kTime),
            "FAIL  2/3  NEC 2  <-  " + CodeLine(MonitorFormat::Text, Capture("NEC", "3"), kTime) +
                "  (full code differs)");
  EXPECT_FALSE(check.Done());
  // The mismatch used up code 2, so only code 3 is left to fail when time runs out, and 2.5 s is
  // written with two decimals.
  EXPECT_EQ(check.TimedOut(2.5), std::vector<std::string>{"FAIL  3/3  NEC 3  <-  nothing within 2.50 s"});
  EXPECT_TRUE(check.Done());
  EXPECT_FALSE(check.AllPassed());
  EXPECT_EQ(check.Summary(), "1 of 3 expected codes passed");
  EXPECT_EQ(check.Captured(Capture("NEC", "2"), kTime), "");  // done: nothing more is judged
}

TEST(CheckReport, AnyOrderPassesEachCodeOnceAndReportsExtras) {
  CheckReport check(ExpectedList("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), true);
  // In any order a capture passes the first unpassed entry it matches, and the number shown is
  // that entry's place in the list, not the count of passes.
  EXPECT_EQ(check.Captured(Capture("NEC", "3"), kTime).rfind("PASS  3/3", 0), 0u);
  EXPECT_EQ(check.Captured(Capture("NEC", "3"), kTime).rfind("EXTRA  ", 0), 0u);  // already passed
  EXPECT_EQ(check.Captured(Capture("RC5", "9"), kTime).rfind("EXTRA  ", 0), 0u);
  EXPECT_EQ(check.Captured(Capture("NEC", "1"), kTime).rfind("PASS  1/3", 0), 0u);
  EXPECT_FALSE(check.Done());
  // Only the one entry never captured fails at the timeout; the EXTRA lines add nothing to the
  // count in the summary.
  EXPECT_EQ(check.TimedOut(1), std::vector<std::string>{"FAIL  2/3  NEC 2  <-  nothing within 1.00 s"});
  EXPECT_TRUE(check.Done());
  EXPECT_EQ(check.Summary(), "2 of 3 expected codes passed");

  CheckReport all(ExpectedList("NEC,1,,,\nNEC,1,,,\n"), true);  // a code listed twice needs two presses
  EXPECT_EQ(all.Captured(Capture("NEC", "1"), kTime).rfind("PASS  1/2", 0), 0u);
  EXPECT_FALSE(all.Done());
  EXPECT_EQ(all.Captured(Capture("NEC", "1"), kTime).rfind("PASS  2/2", 0), 0u);
  EXPECT_TRUE(all.AllPassed());
}

TEST(ParseMonitorArgs, ExpectTakesItsOwnOptions) {
  std::string error;
  // --timeout and --any-order belong with --expect; without --timeout the wait is 30 s.
  auto o = ParseMonitorArgs({"--expect", "list.csv", "--timeout=2.5", "--any-order"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->expectPath, "list.csv");
  EXPECT_EQ(o->timeoutSeconds, 2.5);
  EXPECT_TRUE(o->anyOrder);
  o = ParseMonitorArgs({"--expect", "list.csv"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->timeoutSeconds, 30);
  EXPECT_FALSE(o->anyOrder);
  // The plain monitor's --count, --format and --seconds are refused next to --expect, its own
  // options are refused without it, and an empty path or a zero timeout is refused.
  const std::vector<std::vector<std::string>> bad = {
      {"--expect", "l.csv", "--count", "2"},
      {"--expect", "l.csv", "--format", "csv"},
      {"--expect", "l.csv", "--seconds", "1"},
      {"--timeout", "2"},
      {"--any-order"},
      {"--expect"},
      {"--expect="},
      {"--expect", "l.csv", "--timeout", "0"},
  };
  // Each failing list is named by its first word and its length, which is enough to tell these
  // cases apart.
  for (const auto& args : bad) EXPECT_FALSE(ParseMonitorArgs(args, error)) << args[0] << " " << args.size();
}

}  // namespace
}  // namespace zi516::cli
