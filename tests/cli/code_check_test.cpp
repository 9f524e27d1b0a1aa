// monitor --expect: the expected list, the match of one capture, and the check of a list in
// order and in any order.
#include "cli/lib/code_check.h"

#include <gtest/gtest.h>

#include "cli/lib/code_output.h"

namespace zi516::cli {
namespace {

// A fixed capture time keeps the expected report lines exact.
constexpr const char* kTime = "2024-03-05 07:08:09.010";
// The full header of an expected list; List and several refusal cases put it in front of their
// rows.
constexpr const char* kHeader = "format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v\n";

// The defaults of 3800 and 2500 read as 38.00 kHz and 2.50 V, inside the bounds of the Mismatch
// test, so a case there fails only on what it changes.
CodeRecord Record(std::string format, std::string full, uint16_t carrier = 3800, uint16_t amplitude = 2500) {
  return CodeRecord{carrier, amplitude, std::move(format), std::move(full)};
}

// Rows go under the full header; a parse failure is reported with its message, and an empty list
// is returned so the calling test still runs.
std::vector<ExpectedCode> List(const std::string& rows) {
  std::string error;
  auto list = ParseExpectedCodes(kHeader + rows, error);
  EXPECT_TRUE(list) << error;
  return list.value_or(std::vector<ExpectedCode>{});
}

TEST(ParseExpectedCodes, ReadsBoundsAndLeavesEmptyOnesOpen) {
  // Row one pads a field with blanks, row two quotes its format and leaves every bound empty, and
  // row three stops after the full code, leaving the last three columns out entirely.
  const auto list = List("NEC, 00FF-A25D ,37,39,0.5\n\"RC5\",0x0C,,,\nSony,1\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].fullCode, "00FF-A25D");  // blanks around a field do not count
  EXPECT_EQ(list[0].carrierMinKhz, 37.0);
  EXPECT_EQ(list[0].carrierMaxKhz, 39.0);
  EXPECT_EQ(list[0].minAmplitudeV, 0.5);
  for (size_t i = 1; i < 3; ++i) {
    // Empty or missing bound columns give empty optionals, so no carrier or amplitude check
    // applies to those codes.
    EXPECT_FALSE(list[i].carrierMinKhz || list[i].carrierMaxKhz || list[i].minAmplitudeV) << i;
  }
  // The optional columns may be left out of the header altogether.
  std::string error;
  // Columns are found by their header names, so their order is free and only format and full_code
  // must be present.
  const auto bare = ParseExpectedCodes("full_code,format\nA1,JVC\n", error);
  ASSERT_TRUE(bare) << error;
  EXPECT_EQ((*bare)[0].format, "JVC");
}

TEST(ParseExpectedCodes, RefusesWhatCannotBeChecked) {
  // An empty text and a header with no rows get the same message, and a negative number is refused
  // just like text that is not a number.
  const std::pair<std::string, std::string> cases[] = {
      {"", "the list is empty (it needs a header row and at least one code)"},
      {kHeader, "the list is empty (it needs a header row and at least one code)"},
      {"format,carrier_min_khz\nNEC,38\n",
       "the header row names no format or no full_code column "
       "(format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v)"},
      {std::string(kHeader) + "NEC,1,abc,,\n", "code 1: carrier_min_khz 'abc' is not a number of at least 0"},
      {std::string(kHeader) + "NEC,1,,,-1\n", "code 1: min_amplitude_v '-1' is not a number of at least 0"},
      {std::string(kHeader) + "NEC,1,,,\nNEC,2,40,38,\n", "code 2: carrier_min_khz is above carrier_max_khz"},
      {std::string(kHeader) + "\"NEC,1\n", "line 2: a double quote is not closed"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseExpectedCodes(text, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

TEST(Mismatch, NamesTheFirstReason) {
  // Fields in order: format, full code, a carrier from 37 to 39 kHz, and an amplitude of at least
  // 1 V.
  const ExpectedCode e{"NEC", "00FF", 37.0, 39.0, 1.0};
  // The carrier is in hundredths of a kHz and the amplitude in thousandths of a volt: 3699 is
  // 36.99 kHz, just under 37.00, and 999 is 0.999 V, just under 1.00. Each case changes one thing
  // only, and the full code is compared case by case of letters.
  const std::pair<CodeRecord, std::string> cases[] = {
      {Record("NEC", "00FF"), ""},
      {Record("NEC", "00FF", 3700, 1000), ""},  // bounds are inclusive
      {Record("NEC", "00FF", 3900), ""},
      {Record(" NEC ", "00FF "), ""},  // blanks the instrument pads with do not count
      {Record("RC5", "00FF"), "format differs"},
      {Record("NEC", "00fF"), "full code differs"},
      {Record("NEC", "00FF", kCarrierNotMeasured), "carrier not measured"},
      {Record("NEC", "00FF", 3699), "carrier below 37.00 kHz"},
      {Record("NEC", "00FF", 3901), "carrier above 39.00 kHz"},
      {Record("NEC", "00FF", 3800, 999), "amplitude below 1.00 V"},
  };
  for (const auto& [record, why] : cases) EXPECT_EQ(Mismatch(e, record), why) << record.carrier;
  // Without bounds an unmeasured carrier is no fault; GBK texts compare as UTF-8.
  const ExpectedCode open{"\xE6\xA0\xBC\xE5\xBC\x8F", "1", {}, {}, {}};
  // With no bounds, an unmeasured carrier and an amplitude of 0 both pass, and the captured GBK
  // format matches the expected format given as UTF-8 bytes.
  EXPECT_EQ(Mismatch(open, Record("\xB8\xF1\xCA\xBD", "1", kCarrierNotMeasured, 0)), "");
}

TEST(CodeCheck, InOrderJudgesEachCaptureAgainstTheAwaitedCode) {
  // In order, the second capture is judged against code 2 even though it equals code 3, which is
  // then left with no capture and times out.
  CodeCheck check(List("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), false);
  EXPECT_EQ(check.Captured(Record("NEC", "1"), kTime).rfind("PASS  1/3  NEC 1  <-  ", 0), 0u);
  // The second press gave code 3: code 2 fails with what was captured and why.
  EXPECT_EQ(check.Captured(Record("NEC", "3"), kTime),
            "FAIL  2/3  NEC 2  <-  " + CodeLine(MonitorFormat::Text, Record("NEC", "3"), kTime) +
                "  (full code differs)");
  EXPECT_FALSE(check.Done());
  // Codes 1 and 2 are already judged, so the timeout yields exactly one line, for code 3, with 2.5
  // s written as 2.50 s.
  EXPECT_EQ(check.TimedOut(2.5), std::vector<std::string>{"FAIL  3/3  NEC 3  <-  nothing within 2.50 s"});
  EXPECT_TRUE(check.Done());
  EXPECT_FALSE(check.AllPassed());
  EXPECT_EQ(check.Summary(), "1 of 3 expected codes passed");
  EXPECT_EQ(check.Captured(Record("NEC", "2"), kTime), "");  // done: nothing more is judged
}

TEST(CodeCheck, AnyOrderPassesEachCodeOnceAndReportsExtras) {
  // In any order a capture passes the first unpassed entry it matches, and the line shows that
  // entry's place in the list.
  CodeCheck check(List("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), true);
  EXPECT_EQ(check.Captured(Record("NEC", "3"), kTime).rfind("PASS  3/3", 0), 0u);
  EXPECT_EQ(check.Captured(Record("NEC", "3"), kTime).rfind("EXTRA  ", 0), 0u);  // already passed
  EXPECT_EQ(check.Captured(Record("RC5", "9"), kTime).rfind("EXTRA  ", 0), 0u);
  EXPECT_EQ(check.Captured(Record("NEC", "1"), kTime).rfind("PASS  1/3", 0), 0u);
  EXPECT_FALSE(check.Done());
  // Only the entry never captured fails at the timeout; the extras change neither the failures nor
  // the count of passes.
  EXPECT_EQ(check.TimedOut(1), std::vector<std::string>{"FAIL  2/3  NEC 2  <-  nothing within 1.00 s"});
  EXPECT_TRUE(check.Done());
  EXPECT_EQ(check.Summary(), "2 of 3 expected codes passed");

  CodeCheck all(List("NEC,1,,,\nNEC,1,,,\n"), true);  // a code listed twice needs two presses
  EXPECT_EQ(all.Captured(Record("NEC", "1"), kTime).rfind("PASS  1/2", 0), 0u);
  EXPECT_FALSE(all.Done());
  EXPECT_EQ(all.Captured(Record("NEC", "1"), kTime).rfind("PASS  2/2", 0), 0u);
  EXPECT_TRUE(all.AllPassed());
}

TEST(ParseMonitorArgs, ExpectTakesItsOwnOptions) {
  std::string error;
  // --timeout accepts the = form like the other options; without it, as the next call shows, the
  // wait is 30 s.
  auto o = ParseMonitorArgs({"--expect", "list.csv", "--timeout=2.5", "--any-order"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->expectPath, "list.csv");
  EXPECT_EQ(o->timeoutSeconds, 2.5);
  EXPECT_TRUE(o->anyOrder);
  o = ParseMonitorArgs({"--expect", "list.csv"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->timeoutSeconds, 30);
  EXPECT_FALSE(o->anyOrder);
  // The plain monitor's options are refused next to --expect, --timeout and --any-order are
  // refused without it, and an empty path or a zero timeout is refused.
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
  for (const auto& args : bad) EXPECT_FALSE(ParseMonitorArgs(args, error)) << args[0] << " " << args.size();
}

}  // namespace
}  // namespace zi516::cli
