#include "core/base/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace zi516 {
namespace {

// One strict conversion; no transliteration, so anything unmappable fails.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  if (in.empty()) return std::string();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // GBK → UTF-8 grows at most 3/2, UTF-8 → GBK shrinks; 2n + 8 bytes always suffices.
  std::vector<char> out(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  const bool ok = rc != static_cast<size_t>(-1) && src_left == 0 &&
                  iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return std::string(out.data(), out.size() - dst_left);
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk); }

std::optional<std::string> Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8); }

std::string GbkToUtf8Lossy(std::string_view gbk) {
  if (auto whole = GbkToUtf8(gbk)) return *whole;
  // Character by character: ASCII as is, a valid double-byte pair decoded, anything else
  // replaced, one byte at a time, so one bad byte costs one character.
  std::string out;
  for (size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (i + 1 < gbk.size()) {
      if (auto pair = GbkToUtf8(gbk.substr(i, 2))) {
        out += *pair;
        i += 2;
        continue;
      }
    }
    out += "\xEF\xBF\xBD";
    ++i;
  }
  return out;
}

}  // namespace zi516
