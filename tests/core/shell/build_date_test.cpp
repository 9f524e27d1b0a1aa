/*
 * Tests BuildDateText, which turns a compiler date of the form "Mmm dd yyyy" into "yyyy.mm.dd".
 * Input characters are copied position by position over the default pattern "2011.01.01", a blank
 * first day digit becomes a zero, and an unknown month name keeps 01, so the result always has ten
 * characters.
 */
#include "core/shell/build_date.h"

#include <gtest/gtest.h>

#include <string>

namespace zi516 {
namespace {

struct DateCase {
  const char* compiler;
  const char* expected;
};

TEST(BuildDateText, FollowsCompilerDateFormat) {
  const DateCase cases[] = {
      {"Jun 24 2019", "2019.06.24"},
      {"Jan  5 2020", "2020.01.05"},  // single-digit day comes with a leading blank
      {"Feb 28 2021", "2021.02.28"}, {"Mar  1 2022", "2022.03.01"}, {"Apr 30 2023", "2023.04.30"},
      {"May 15 2024", "2024.05.15"}, {"Jul  4 2025", "2025.07.04"}, {"Aug 31 2026", "2026.08.31"},
      {"Sep  9 2027", "2027.09.09"}, {"Oct 10 2028", "2028.10.10"}, {"Nov 11 2029", "2029.11.11"},
      {"Dec 31 2030", "2030.12.31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDateText(c.compiler), c.expected) << c.compiler;
  }
}

TEST(BuildDateText, OddInputKeepsPatternDefaults) {
  const DateCase cases[] = {
      {"", "2011.01.01"},             // nothing to copy
      {"Xyz 24 2019", "2019.01.24"},  // unknown month keeps 01
      {"jun 24 2019", "2019.01.24"},  // month names match case-sensitively
      {"Jun 2", "2011.06.21"},        // only what the input reaches is copied
      {"Dec", "2011.12.01"},
      {"Jun 24 2019 extra", "2019.06.24"},
  };
  for (const auto& c : cases) {
    const std::string text = BuildDateText(c.compiler);
    EXPECT_EQ(text, c.expected) << '"' << c.compiler << '"';
    EXPECT_EQ(text.size(), 10u);
  }
}

TEST(BuildDateText, TodayFromThisCompilerHasTheDottedForm) {
  const std::string text = BuildDateText(__DATE__);
  ASSERT_EQ(text.size(), 10u);
  EXPECT_EQ(text[4], '.');
  EXPECT_EQ(text[7], '.');
  // __DATE__ keeps the year in characters 7 to 10.
  EXPECT_EQ(text.substr(0, 4), std::string(__DATE__).substr(7, 4));
  EXPECT_NE(text.substr(5, 2), "00");
  // The day's leading blank from __DATE__ must have been turned into a digit.
  EXPECT_NE(text[8], ' ');
}

}  // namespace
}  // namespace zi516
