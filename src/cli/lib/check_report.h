#pragma once
// `zi516-cli monitor --expect`: the lines the check prints, over the core's CodeCheck.
#include <string>
#include <string_view>
#include <vector>

#include "core/device/code_check.h"

namespace zi516::cli {

// One check and its printed lines: "PASS  1/3  NEC 00FF  <-  <capture>", "FAIL ... (why)",
// "EXTRA  <capture>", and the summary "3 of 4 expected codes passed".
class CheckReport {
 public:
  CheckReport(std::vector<ExpectedCode> expected, bool anyOrder) : check_(std::move(expected), anyOrder) {}

  // A capture arrived at `time`; returns the line to print, or an empty text when the
  // check was already done.
  std::string Captured(const CodeRecord& record, std::string_view time);
  // Nothing passed within `seconds`: the lines of the codes that failed for it.
  std::vector<std::string> TimedOut(double seconds);
  bool Done() const { return check_.Done(); }
  bool AllPassed() const { return check_.AllPassed(); }
  std::string Summary() const;

 private:
  std::string Line(bool pass, size_t index, const std::string& captured) const;

  CodeCheck check_;
};

}  // namespace zi516::cli
