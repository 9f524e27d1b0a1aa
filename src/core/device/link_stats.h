#pragma once
// Figures of the link that a soak run samples while the program or `zi516-cli monitor`
// runs for hours: with $ZI516_STATS naming a file, each rewrites it every few seconds.
#include <cstdint>
#include <string>

namespace zi516 {

struct LinkStats {
  uint64_t messages = 0;       // inbound messages assembled and handled so far
  uint32_t queuedReports = 0;  // reports read but not yet handled (the event queue's depth)
};

// How often the figures are written.
inline constexpr int kLinkStatsIntervalMs = 5000;

// The file in $ZI516_STATS; empty when not set.
std::string LinkStatsPath();
// Replaces the file at `path` with "messages N\nqueued_reports N\n". False when it cannot.
bool WriteLinkStats(const std::string& path, const LinkStats& stats);

}  // namespace zi516
