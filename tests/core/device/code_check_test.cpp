// The check against an expected list: the list, the match of one capture, and the check of
// a list in order and in any order, as results the program and zi516-cli both put in words.
#include "core/device/code_check.h"

#include <gtest/gtest.h>

#include "support/expected_codes.h"

namespace zi516 {
namespace {

constexpr const char* kTime = testing_support::kCaptureTime;
constexpr const char* kHeader = testing_support::kExpectedHeader;
using testing_support::Capture;
using testing_support::ExpectedList;

TEST(ParseExpectedCodes, ReadsBoundsAndLeavesEmptyOnesOpen) {
  const auto list = ExpectedList("NEC, 00FF-A25D ,37,39,0.5\n\"RC5\",0x0C,,,\nSony,1\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].fullCode, "00FF-A25D");  // blanks around a field do not count
  EXPECT_EQ(list[0].carrierMinKhz, 37.0);
  EXPECT_EQ(list[0].carrierMaxKhz, 39.0);
  EXPECT_EQ(list[0].minAmplitudeV, 0.5);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(list[i].carrierMinKhz || list[i].carrierMaxKhz || list[i].minAmplitudeV) << i;
  }
  // The optional columns may be left out of the header altogether.
  std::string error;
  const auto bare = ParseExpectedCodes("full_code,format\nA1,JVC\n", error);
  ASSERT_TRUE(bare) << error;
  EXPECT_EQ((*bare)[0].format, "JVC");
}

TEST(ParseExpectedCodes, RefusesWhatCannotBeChecked) {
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
  const ExpectedCode e{"NEC", "00FF", 37.0, 39.0, 1.0};
  const std::pair<CodeRecord, std::string> cases[] = {
      {Capture("NEC", "00FF"), ""},
      {Capture("NEC", "00FF", 3700, 1000), ""},  // bounds are inclusive
      {Capture("NEC", "00FF", 3900), ""},
      {Capture(" NEC ", "00FF "), ""},  // blanks the instrument pads with do not count
      {Capture("RC5", "00FF"), "format differs"},
      {Capture("NEC", "00fF"), "full code differs"},
      {Capture("NEC", "00FF", kCarrierNotMeasured), "carrier not measured"},
      {Capture("NEC", "00FF", 3699), "carrier below 37.00 kHz"},
      {Capture("NEC", "00FF", 3901), "carrier above 39.00 kHz"},
      {Capture("NEC", "00FF", 3800, 999), "amplitude below 1.00 V"},
  };
  for (const auto& [record, why] : cases) EXPECT_EQ(Mismatch(e, record), why) << record.carrier;
  // Without bounds an unmeasured carrier is no fault; GBK texts compare as UTF-8.
  const ExpectedCode open{"\xE6\xA0\xBC\xE5\xBC\x8F", "1", {}, {}, {}};
  EXPECT_EQ(Mismatch(open, Capture("\xB8\xF1\xCA\xBD", "1", kCarrierNotMeasured, 0)), "");
}

TEST(FindMismatch, GivesTheBoundAndTheCapturedValue) {
  using Kind = CodeMismatch::Kind;
  const ExpectedCode e{"NEC", "00FF", 37.0, 39.0, 1.0};
  struct Case {
    CodeRecord record;
    Kind kind;
    double bound, actual;
  };
  const Case cases[] = {
      {Capture("NEC", "00FF"), Kind::kNone, 0, 0},
      {Capture("NEC", "00FF", 3620), Kind::kCarrierBelow, 37.0, 36.2},
      {Capture("NEC", "00FF", 3950), Kind::kCarrierAbove, 39.0, 39.5},
      {Capture("NEC", "00FF", 3800, 450), Kind::kAmplitudeBelow, 1.0, 0.45},
      {Capture("NEC", "00FF", kCarrierNotMeasured), Kind::kCarrierNotMeasured, 0, 0},
  };
  for (const auto& c : cases) {
    const CodeMismatch why = FindMismatch(e, c.record);
    EXPECT_EQ(why.kind, c.kind) << c.record.carrier;
    EXPECT_DOUBLE_EQ(why.bound, c.bound) << c.record.carrier;
    EXPECT_DOUBLE_EQ(why.actual, c.actual) << c.record.carrier;
  }
}

// A sequence of events and the state each one leaves: the outcome of a capture, the
// codes a time-out failed, the awaited code and whether the check is done.
struct Step {
  const char* code;  // captured full code (format NEC), or null for a time-out
  CodeCheck::Outcome outcome;
  std::vector<size_t> timedOut;
  std::optional<size_t> awaited;
  bool done;
};

void RunSteps(CodeCheck& check, const std::vector<Step>& steps) {
  using O = CodeCheck::Outcome;
  for (size_t n = 0; n < steps.size(); ++n) {
    const Step& s = steps[n];
    if (s.code) {
      EXPECT_EQ(check.Captured(Capture("NEC", s.code), kTime).outcome, s.outcome) << "step " << n;
    } else {
      EXPECT_EQ(check.TimedOut(), s.timedOut) << "step " << n;
      EXPECT_EQ(s.outcome, O::kIgnored);
    }
    EXPECT_EQ(check.Awaited(), s.awaited) << "step " << n;
    EXPECT_EQ(check.Done(), s.done) << "step " << n;
  }
}

TEST(CodeCheck, InOrderJudgesEachCaptureAgainstTheAwaitedCode) {
  using O = CodeCheck::Outcome;
  CodeCheck check(ExpectedList("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), false);
  EXPECT_EQ(check.Awaited(), 0u);
  RunSteps(check, {{"1", O::kPass, {}, 1, false},
                   {"3", O::kFail, {}, 2, false},  // the second press gave code 3: code 2 fails
                   {nullptr, O::kIgnored, {2}, std::nullopt, true},
                   {"2", O::kIgnored, {}, std::nullopt, true}});  // done: nothing more is judged
  const auto& rows = check.Rows();
  EXPECT_EQ(rows[1].why.kind, CodeMismatch::Kind::kFullCode);
  ASSERT_TRUE(rows[1].captured);
  EXPECT_EQ(rows[1].captured->fullCode, "3");  // what came instead is kept with the row
  EXPECT_EQ(rows[1].time, kTime);
  EXPECT_FALSE(rows[2].captured);  // nothing came for the last one
  EXPECT_EQ(check.PassedCount(), 1u);
  EXPECT_FALSE(check.AllPassed());
}

TEST(CodeCheck, AnyOrderPassesEachCodeOnceAndReportsExtras) {
  using O = CodeCheck::Outcome;
  CodeCheck check(ExpectedList("NEC,1,,,\nNEC,2,,,\nNEC,3,,,\n"), true);
  RunSteps(check, {{"3", O::kPass, {}, 0, false},
                   {"3", O::kExtra, {}, 0, false},  // already passed
                   {"9", O::kExtra, {}, 0, false},
                   {"1", O::kPass, {}, 1, false},
                   {nullptr, O::kIgnored, {1}, std::nullopt, true}});
  EXPECT_EQ(check.PassedCount(), 2u);

  CodeCheck twice(ExpectedList("NEC,1,,,\nNEC,1,,,\nNEC,2,,,\n"), true);  // a code listed twice needs two presses
  RunSteps(twice, {{"1", O::kPass, {}, 1, false},
                   {nullptr, O::kIgnored, {1, 2}, std::nullopt, true}});  // every open code fails at once
  CodeCheck all(ExpectedList("NEC,1,,,\nNEC,1,,,\n"), true);
  RunSteps(all, {{"1", O::kPass, {}, 1, false}, {"1", O::kPass, {}, std::nullopt, true}});
  EXPECT_TRUE(all.AllPassed());
}
}  // namespace
}  // namespace zi516
