/*
 * Builds the status-bar date by copying the fields of the compiler's date into a ten-character
 * pattern.
 */
#include "core/shell/build_date.h"

#include <array>

namespace zi516 {

std::string BuildDateText(std::string_view compilerDate) {
  std::string text = "2011.01.01";
  // Copies input[from, from+count) over text[to...], as far as the input reaches.
  auto copy = [&](size_t from, size_t to, size_t count) {
    for (size_t i = 0; i < count && from + i < compilerDate.size(); ++i) {
      text[to + i] = compilerDate[from + i];
    }
  };
  // In "Jun  5 2019" the year sits at 7 to 10 and the day at 4 to 5, so these copies give
  // "2019.01. 5" before the fixes below.
  copy(7, 0, 4);  // year
  copy(4, 8, 2);  // day
  if (text[8] == ' ') {
    text[8] = '0';
  }
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string_view month = compilerDate.substr(0, 3);
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (month == kMonths[i]) {
      // Jun is index 5, so its number 6 is written as "06"; Dec gives "12".
      const size_t number = i + 1;
      text[5] = static_cast<char>('0' + number / 10);
      text[6] = static_cast<char>('0' + number % 10);
      break;
    }
  }
  return text;
}

}  // namespace zi516
