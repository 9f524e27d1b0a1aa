/*
 * Reads the stats file path from ZI516_STATS and replaces that file atomically with the two link
 * counts, each on its own labelled line.
 */
#include "core/device/link_stats.h"

#include <vector>

#include "core/base/command_line.h"
#include "core/io/atomic_file.h"

namespace zi516 {

std::string LinkStatsPath() { return EnvironmentUtf8("ZI516_STATS"); }

bool WriteLinkStats(const std::string& path, const LinkStats& stats) {
  const std::string text = "messages " + std::to_string(stats.messages) + "\nqueued_reports " +
                           std::to_string(stats.queuedReports) + "\n";
  return WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace zi516
