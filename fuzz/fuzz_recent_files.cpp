// "Reopen.txt", kept beside the program and writable by whoever may write there: any bytes
// must give a list, a list must survive being written and read again, and an addition must
// put its path on top exactly once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/shell/recent_files.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  const std::vector<uint8_t> bytes(data, data + size);
  const std::vector<std::string> lines = ParseRecentFilesText(bytes);
  for (const auto& line : lines) Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  Check(ParseRecentFilesText(FormatRecentFilesText(lines)) == lines);

  RecentFiles recent;
  recent.Load(lines, [](const std::string&) { return true; });
  for (const auto& entry : recent.Entries()) Check(!entry.empty());
  const size_t before = recent.Entries().size();
  const std::string added = lines.empty() ? std::string("A:\\b.rcf") : lines.back() + "x";
  recent.AddRecentFile(added);
  const auto& after = recent.Entries();
  Check(!after.empty() && after.front() == added);
  Check(after.size() <= std::max(before, kRecentFilesLimit) + 1 &&
        after.size() >= std::min(before, kRecentFilesLimit));
  // The addition replaces an entry of the same path (a file edited by hand may hold several).
  const auto same = [&](const std::vector<std::string>& list) {
    return std::count_if(list.begin(), list.end(),
                         [&](const auto& e) { return AsciiCaseInsensitiveEqual(e, added); });
  };
  Check(same(after) <= std::max<std::ptrdiff_t>(1, same(lines)));
  return 0;
}
