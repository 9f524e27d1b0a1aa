#pragma once
// Texts of the instrument and of its files are 8-bit GBK bytes; they are carried as bytes
// and converted only at the edges (display, JSON). Conversion uses the C library's iconv
// (code page 936 on Windows).
#include <optional>
#include <string>
#include <string_view>

namespace zi516 {

// UTF-8 text of the GBK bytes `gbk`; nullopt when they are not valid GBK (an unknown or
// cut-short double-byte sequence). Empty input gives an empty text. Zero bytes pass through.
std::optional<std::string> GbkToUtf8(std::string_view gbk);

// GBK bytes of the UTF-8 text `utf8`; nullopt when it is not valid UTF-8 or holds a
// character that GBK cannot represent. Empty input gives an empty text.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// For display of texts that came from outside: like GbkToUtf8, but a byte sequence that is
// not valid GBK shows as U+FFFD instead of failing the whole text.
std::string GbkToUtf8Lossy(std::string_view gbk);

}  // namespace zi516
