#pragma once
// The edges of a command-line program where Windows differs: its arguments and its output.
// Texts inside the programs are UTF-8 everywhere.
#include <string>
#include <vector>

namespace zi516 {

// The program's arguments after its own name, as UTF-8. On Windows they are taken from
// the UTF-16 command line (`argv` holds them in the ANSI code page, which loses every
// character outside it, Chinese file names included); elsewhere they are `argv` as is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// On Windows: standard output and error carry bytes unchanged (no "\n" to "\r\n"), so the
// output is the same as on Linux, and a console shows them as UTF-8. Elsewhere nothing.
void UseUtf8Output();

}  // namespace zi516
