/*
 * Turns the judgements of its CodeCheck into the lines the expected-code check prints. Each
 * capture becomes a PASS, FAIL or EXTRA line, or nothing; time-outs become FAIL lines, and Summary
 * counts the passes.
 */
#include "cli/lib/check_report.h"

#include <cstdio>

#include "cli/lib/code_output.h"

namespace zi516::cli {

// The index is 0-based and shown 1-based: index 0 of 3 expected codes prints "1/3".
std::string CheckReport::Line(bool pass, size_t index, const std::string& captured) const {
  const ExpectedCode& e = check_.Expected()[index];
  return std::string(pass ? "PASS" : "FAIL") + "  " + std::to_string(index + 1) + "/" +
         std::to_string(check_.Expected().size()) + "  " + e.format + " " + e.fullCode + "  <-  " + captured;
}

std::string CheckReport::Captured(const CodeRecord& record, std::string_view time) {
  const CodeCheck::Judgement j = check_.Captured(record, time);
  const std::string captured = CodeLine(MonitorFormat::Text, record, time);
  switch (j.outcome) {
    case CodeCheck::Outcome::kIgnored:
      // The check ignored the capture, so the caller gets an empty text and prints nothing.
      return {};
    case CodeCheck::Outcome::kExtra:
      return "EXTRA  " + captured;
    case CodeCheck::Outcome::kPass:
      return Line(true, j.index, captured);
    case CodeCheck::Outcome::kFail:
      return Line(false, j.index, captured + "  (" + MismatchText(j.why) + ")");
  }
  return {};
}

std::vector<std::string> CheckReport::TimedOut(double seconds) {
  char buf[32];
  // Two decimals: 30 seconds prints as "30.00".
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  const std::string nothing = std::string("nothing within ") + buf + " s";
  std::vector<std::string> lines;
  for (const size_t i : check_.TimedOut()) lines.push_back(Line(false, i, nothing));
  return lines;
}

std::string CheckReport::Summary() const {
  return std::to_string(check_.PassedCount()) + " of " + std::to_string(check_.Expected().size()) +
         " expected codes passed";
}

}  // namespace zi516::cli
