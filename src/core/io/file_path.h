#pragma once
// File names are UTF-8 strings throughout the programs. At the system boundary Windows
// wants UTF-16 (its narrow calls take the ANSI code page, where Chinese names are lost);
// these are the only ways the core turns a name into a file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace zi516 {

// The path named by the UTF-8 text `utf8`; an empty path when it is not valid UTF-8 (any
// operation on it then fails).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 text of `path`; empty when it cannot be represented.
std::string PathToUtf8(const std::filesystem::path& path);

// std::fopen of the UTF-8 file name `utf8` (through _wfopen on Windows, where "x" — create,
// never open an existing file — is supported for writing-only modes). Null on failure.
std::FILE* OpenFileUtf8(const std::string& utf8, const char* mode);

}  // namespace zi516
