#include "core/base/gbk.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <climits>
#else
#include <iconv.h>

#include <cerrno>
#endif

#include <vector>

namespace zi516 {
namespace {

#ifdef _WIN32

// Windows has no iconv: its code page 936 is GBK (0x80 is "€" there too). Both directions
// go through UTF-16 and refuse anything that does not convert exactly.
constexpr UINT kGbkCodePage = 936;

std::optional<std::wstring> ToWide(UINT code_page, std::string_view in) {
  if (in.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  const int in_len = static_cast<int>(in.size());
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), in_len, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), in_len, wide.data(), n) != n) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> FromWide(UINT code_page, const std::wstring& wide) {
  const int in_len = static_cast<int>(wide.size());
  // UTF-8 takes neither a default character nor a report of its use; GBK takes both, and a
  // character it lacks must fail rather than turn into "?" or a look-alike.
  const bool to_utf8 = code_page == CP_UTF8;
  const DWORD flags = to_utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  LPBOOL used = to_utf8 ? nullptr : &used_default;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), in_len, nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(code_page, flags, wide.data(), in_len, out.data(), n, nullptr, used) != n ||
      used_default) {
    return std::nullopt;
  }
  return out;
}

// Code page 936 also maps GBK's user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) to
// and from the Private Use Area; iconv's GBK knows no such characters. Refusing them in
// both directions gives exactly iconv's results for every one- and two-byte sequence.
bool HasPrivateUse(const std::wstring& wide) {
  return std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; });
}

std::optional<std::string> Convert(UINT to, UINT from, std::string_view in) {
  if (in.empty()) return std::string();
  const std::optional<std::wstring> wide = ToWide(from, in);
  if (!wide || HasPrivateUse(*wide)) return std::nullopt;
  return FromWide(to, *wide);
}

constexpr UINT kUtf8 = CP_UTF8;
constexpr UINT kGbk = kGbkCodePage;

#else

// The largest growth of either conversion: one GBK byte (0x80, "€") becomes three UTF-8
// bytes, a double-byte character at most three; UTF-8 to GBK never grows.
constexpr size_t kMaxGrowth = 3;

// One strict conversion; no transliteration, so anything unmappable fails.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  if (in.empty()) return std::string();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::vector<char> out(in.size() * kMaxGrowth + 8);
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

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kGbk = "GBK";

#endif

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk) { return Convert(kUtf8, kGbk, gbk); }

std::optional<std::string> Utf8ToGbk(std::string_view utf8) { return Convert(kGbk, kUtf8, utf8); }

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
