/*
 * Formats captured codes and instrument log lines for the terminal, and parses the monitor's
 * options. CodeLine decodes the record's GBK texts, then either delegates to the CSV row writer,
 * builds a JSON object by hand, or lays out text columns. Their padding is measured in terminal
 * columns by DisplayWidth, which walks the UTF-8 with NextCodePoint and counts IsWide characters
 * as two. ParseMonitorArgs reads each option into MonitorOptions and checks which options may
 * combine only after all words are read.
 */
#include "cli/lib/code_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/base/gbk.h"

namespace zi516::cli {
namespace {

// Widths of the text format's columns (the time is always 23 characters).
constexpr size_t kFormatColumn = 20;
// 11 is exactly the length of the headers "carrier_khz" and "amplitude_v".
constexpr size_t kNumberColumn = 11;

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`. Input comes
// from our own lossy decoder, so it is valid UTF-8; a stray byte is taken as itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four. A continuation byte or any other lead byte counts alone.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the string is taken one byte at a time.
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // Each continuation byte adds six bits without being checked: E4 B8 AD gives 0x4, then 0x138,
  // then 0x4E2D.
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// These are the ranges a terminal shows two columns wide, such as CJK ideographs (U+4E2D) and
// Hangul syllables.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// C0 and C1 control characters and DEL become '?'.
std::string WithoutControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = NextCodePoint(utf8, i);
    // Other characters are copied as their original bytes, so the output keeps the input's
    // encoding.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      out += '?';
    else
      out.append(utf8.substr(start, i - start));
  }
  return out;
}

// Padding is measured in display columns and never truncates; a wider text pushes the following
// columns to the right.
std::string PadRight(std::string text, size_t width) {
  const size_t w = DisplayWidth(text);
  if (w < width) text.append(width - w, ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  const size_t w = DisplayWidth(text);
  return w < width ? std::string(width - w, ' ') + text : text;
}

std::string JsonString(const std::string& utf8) {
  // Turning ensure_ascii off keeps non-ASCII characters unescaped. The replace handler turns
  // invalid UTF-8 into U+FFFD instead of throwing.
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Empty text, an out-of-range value or trailing characters such as "12x" are rejected.
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<MonitorFormat> ParseMonitorFormat(std::string_view name) {
  if (name == "text") return MonitorFormat::Text;
  if (name == "csv") return MonitorFormat::Csv;
  if (name == "jsonl") return MonitorFormat::Jsonl;
  return std::nullopt;
}

std::string HeaderLine(MonitorFormat format) {
  switch (format) {
    case MonitorFormat::Csv:
      return CodeCsvHeader();
    case MonitorFormat::Jsonl:
      return {};
    case MonitorFormat::Text:
      break;
  }
  return PadRight("time", 23) + "  " + PadRight("format", kFormatColumn) + "  " +
         PadLeft("carrier_khz", kNumberColumn) + "  " + PadLeft("amplitude_v", kNumberColumn) + "  full_code";
}

std::string CodeLine(MonitorFormat format, const CodeRecord& record, std::string_view time) {
  const std::string formatText = GbkToUtf8Lossy(record.formatText);
  const std::string fullCode = GbkToUtf8Lossy(record.fullCode);
  const bool measured = record.carrier != kCarrierNotMeasured;
  // Only a measured carrier is formatted; jsonl writes null in its place.
  const std::string carrier = measured ? CarrierText(record.carrier, ".") : std::string();
  const std::string amplitude = AmplitudeText(record.amplitude, ".");
  switch (format) {
    case MonitorFormat::Csv:
      return CodeCsvRow(record, time);
    case MonitorFormat::Jsonl:
      // Numbers are inserted as formatted text, while strings go through JsonString, which escapes
      // control characters, so WithoutControls is not applied here.
      return "{\"time\":" + JsonString(std::string(time)) + ",\"format\":" + JsonString(formatText) +
             ",\"carrier_khz\":" + (measured ? carrier : "null") + ",\"amplitude_v\":" + amplitude +
             ",\"full_code\":" + JsonString(fullCode) + "}";
    case MonitorFormat::Text:
      break;
  }
  // Time, format and the two numbers are padded to the header's widths; the full code comes last
  // and is left unpadded.
  return PadRight(std::string(time), 23) + "  " + PadRight(WithoutControls(formatText), kFormatColumn) +
         "  " + PadLeft(CarrierText(record.carrier, "."), kNumberColumn) + "  " +
         PadLeft(amplitude, kNumberColumn) + "  " + WithoutControls(fullCode);
}

std::string LogLineText(std::string_view payload) {
  // A payload without a zero byte is used whole.
  return WithoutControls(GbkToUtf8Lossy(payload.substr(0, payload.find('\0'))));
}

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) width += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
  return width;
}

std::optional<double> ParseSeconds(const std::string& name, const std::string& value, std::string& error) {
  double s = 0;
  // Bounded so that a deadline computed from it cannot overflow the clock.
  if (!ParseNumber(value, s) || !std::isfinite(s) || s <= 0 || s > 1e9) {
    error = name + " needs a number of seconds above 0, not '" + value + "'";
    return std::nullopt;
  }
  return s;
}

std::optional<MonitorOptions> ParseMonitorArgs(const std::vector<std::string>& args, std::string& error) {
  MonitorOptions options;
  std::optional<double> timeout;
  bool formatGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    // This is the only option that takes no value.
    if (name == "--any-order") {
      options.anyOrder = true;
      continue;
    }
    // Only words starting with "--" are split at '='. The value may be empty, as in "--expect=",
    // and each option's own check then rejects it.
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (name == "--count" || name == "--seconds" || name == "--format" || name == "--expect" ||
               name == "--timeout") {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    } else {
      // Any other word, including one without "--", is an error.
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    if (name == "--count") {
      unsigned long n = 0;
      if (!ParseNumber(value, n) || n == 0) {
        error = "--count needs a whole number of at least 1, not '" + value + "'";
        return std::nullopt;
      }
      // A repeated option keeps its last value.
      options.count = n;
    } else if (name == "--seconds" || name == "--timeout") {
      const auto s = ParseSeconds(name, value, error);
      if (!s) return std::nullopt;
      (name == "--seconds" ? options.seconds : timeout) = s;
    } else if (name == "--expect") {
      if (value.empty()) {
        error = "--expect needs a file";
        return std::nullopt;
      }
      options.expectPath = value;
    } else if (name == "--format") {
      const auto f = ParseMonitorFormat(value);
      if (!f) {
        error = "--format must be text, csv or jsonl, not '" + value + "'";
        return std::nullopt;
      }
      options.format = *f;
      formatGiven = true;
    } else {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
  }
  // Combination rules are checked after the loop, so the order of the words does not matter.
  if (options.expectPath && (options.count || options.seconds || formatGiven)) {
    error = "--expect does not combine with --count, --seconds or --format";
    return std::nullopt;
  }
  if (!options.expectPath && (timeout || options.anyOrder)) {
    error = "--timeout and --any-order belong to --expect";
    return std::nullopt;
  }
  // Without --timeout the default of 30 seconds stays.
  if (timeout) options.timeoutSeconds = *timeout;
  return options;
}

}  // namespace zi516::cli
