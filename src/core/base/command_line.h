#pragma once
// The edges of a program where Windows differs: its arguments, its environment and its
// output. Texts inside the programs are UTF-8 everywhere.
#include <string>
#include <vector>

namespace zi516 {

// The program's arguments after its own name, as UTF-8. On Windows they are taken from
// the UTF-16 command line (`argv` holds them in the ANSI code page, which loses every
// character outside it, Chinese file names included); elsewhere they are `argv` as is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The value of the environment variable `name` as UTF-8; empty when it is not set. On
// Windows it is read in UTF-16 (getenv gives the ANSI code page, which loses a Chinese
// user name in %LOCALAPPDATA%); elsewhere it is getenv's bytes.
std::string EnvironmentUtf8(const char* name);

// On Windows: standard output and error carry bytes unchanged (no "\n" to "\r\n"), so the
// output is the same as on Linux, and a console shows them as UTF-8. Elsewhere nothing.
void UseUtf8Output();

}  // namespace zi516
