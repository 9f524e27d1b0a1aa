/*
 * Reads, edits and writes the recent-files list: text is split into lines and joined with CR LF,
 * loading filters lines through the caller's file test, and additions move a path to the top while
 * being recorded for SaveMerged to replay.
 */
#include "core/shell/recent_files.h"

#include <algorithm>

#include "core/io/atomic_file.h"
#include "core/io/stream.h"

namespace zi516 {

std::vector<std::string> ParseRecentFilesText(std::span<const uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun that no line end closed yet
  for (auto it = bytes.begin(); it != end; ++it) {
    if (*it == '\r' || *it == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      // CR LF counts as one line end, so "a\r\n\r\nb" gives "a", "" and "b".
      if (*it == '\r' && it + 1 != end && *(it + 1) == '\n') ++it;
    } else {
      line.push_back(static_cast<char>(*it));
      open = true;
    }
  }
  // Text ending in a line end adds no empty last line.
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::vector<uint8_t> FormatRecentFilesText(const std::vector<std::string>& entries) {
  std::vector<uint8_t> bytes;
  for (const std::string& e : entries) {
    bytes.insert(bytes.end(), e.begin(), e.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

bool AsciiCaseInsensitiveEqual(const std::string& a, const std::string& b) {
  // Only A-Z are folded; every other byte, non-ASCII ones included, must match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void RecentFiles::Load(const std::string& path, const IsFile& isFile) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) bytes.clear();
  Load(ParseRecentFilesText(bytes), isFile);
}

void RecentFiles::Load(std::vector<std::string> lines, const IsFile& isFile) {
  added_.clear();
  entries_ = std::move(lines);
  // Walking from the back lets an erase leave the indices still to be visited unchanged.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].empty() || !isFile(entries_[i]))
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i));
  }
}

bool RecentFiles::Save(const std::string& path) {
  if (!WriteFileAtomically(path, FormatRecentFilesText(entries_))) return false;
  added_.clear();
  return true;
}

bool RecentFiles::SaveMerged(const std::string& path, const IsFile& isFile) {
  // Load clears added_ and the replayed additions record themselves there again, so a failed save
  // keeps them for the next try while a successful one clears them.
  std::vector<std::string> added = std::move(added_);
  Load(path, isFile);
  for (const std::string& p : added) AddRecentFile(p);
  return Save(path);
}

void RecentFiles::AddRecentFile(const std::string& path) {
  added_.push_back(path);
  const auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const std::string& e) { return samePath_(e, path); });
  if (same != entries_.end()) entries_.erase(same);
  entries_.insert(entries_.begin(), path);
  // A list of 20 grows to 21 and loses its last entry; one of 25 read from the file reaches 26 and
  // drops back to 25.
  if (entries_.size() > kRecentFilesLimit) entries_.erase(entries_.begin() + kRecentFilesLimit);
}

}  // namespace zi516
