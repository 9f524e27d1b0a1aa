#pragma once
// RecentFiles: the test files the user downloaded to the instrument, most recent first,
// kept between runs in "Reopen.txt". Entries are paths as 8-bit bytes, exactly as the
// file holds them; the program converts them to and from its own strings.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zi516 {

inline constexpr char kRecentFilesFileName[] = "Reopen.txt";
// An addition never leaves more than this many entries behind it (see AddRecentFile).
inline constexpr size_t kRecentFilesLimit = 20;

// The lines of a "Reopen.txt": a line ends at CR, LF or CR LF, a last line without an end
// counts, and a zero byte ends the text. Empty lines are kept (loading drops them).
std::vector<std::string> ParseRecentFilesText(std::span<const uint8_t> bytes);
// One line per entry, each followed by CR LF; no entries give no bytes.
std::vector<uint8_t> FormatRecentFilesText(const std::vector<std::string>& entries);

// True when the two paths are the same ignoring the case of the letters A-Z.
bool AsciiCaseInsensitiveEqual(const std::string& a, const std::string& b);

class RecentFiles {
 public:
  using SamePath = std::function<bool(const std::string&, const std::string&)>;
  using IsFile = std::function<bool(const std::string&)>;

  // `samePath` decides which entry an addition replaces; the program passes the
  // locale's case-insensitive comparison of the decoded paths.
  explicit RecentFiles(SamePath samePath = AsciiCaseInsensitiveEqual) : samePath_(std::move(samePath)) {}

  // Replaces the list with the lines of the file at `path`, then drops every empty line
  // and every entry for which `isFile` is false, from the last to the first. A missing
  // or unreadable file gives an empty list. The list is not cut to kRecentFilesLimit.
  void Load(const std::string& path, const IsFile& isFile);
  // The same from lines already read.
  void Load(std::vector<std::string> lines, const IsFile& isFile);
  // Replaces the file at `path` with the list, atomically. False when it cannot be
  // written; the file is then untouched.
  bool Save(const std::string& path);
  // Saves this list's changes on top of the file as it is now, for programs that share it:
  // re-reads the file at `path` as Load does (a missing one counts as empty), repeats on
  // it every AddRecentFile made since the last Load or successful save, in order, takes the
  // result as the list and writes it as Save does. True when written; otherwise false, the
  // list holding the result and the changes kept for the next save.
  bool SaveMerged(const std::string& path, const IsFile& isFile);

  // Removes the first entry equal to `path` (samePath), puts `path` at the top, and, when
  // the list then holds more than kRecentFilesLimit entries, removes the one entry at
  // position kRecentFilesLimit: a longer list read from the file keeps its length.
  void AddRecentFile(const std::string& path);

  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  SamePath samePath_;
  std::vector<std::string> entries_;
  std::vector<std::string> added_;  // AddRecentFile's paths not yet saved, oldest first
};

}  // namespace zi516
