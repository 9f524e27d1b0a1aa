// zi516-pack append / list / extract: the package on an executable.
#include <cstdio>
#include <string>
#include <vector>

#include "core/firmware/package.h"
#include "core/io/stream.h"
#include "pack.h"
#include "package_writer.h"

namespace zi516::pack {
namespace {

// Keeps what follows the last `/` or `\`: `dir\fw\a.bin` gives `a.bin`. A path with no separator
// comes back whole, and one ending in a separator gives an empty name.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every input is read before anything is written, so any unreadable FILE ends the command with EXE
// left as it was.
int Append(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: zi516-pack append EXE FILE...\n");
    return 2;
  }
  std::vector<uint8_t> exe;
  if (!ReadWholeFile(args[0], exe)) {
    std::fprintf(stderr, "zi516-pack: cannot read %s\n", args[0].c_str());
    return 1;
  }
  std::vector<PackageInput> inputs;
  // Inputs become entries in argument order, each named by its base name.
  for (size_t i = 1; i < args.size(); ++i) {
    PackageInput in{BaseName(args[i]), {}};
    if (!ReadWholeFile(args[i], in.bytes)) {
      std::fprintf(stderr, "zi516-pack: cannot read %s\n", args[i].c_str());
      return 1;
    }
    inputs.push_back(std::move(in));
  }
  if (!ReplaceFile(args[0], AppendPackage(exe, inputs))) {
    std::fprintf(stderr, "zi516-pack: cannot write %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: zi516-pack list EXE\n");
    return 2;
  }
  std::vector<uint8_t> exe;
  if (!ReadWholeFile(args[0], exe)) {
    std::fprintf(stderr, "zi516-pack: cannot read %s\n", args[0].c_str());
    return 1;
  }
  // Empty when EXE carries no package.
  const auto entries = ParsePackageDirectory(exe);
  if (!entries) {
    std::fprintf(stderr, "zi516-pack: %s carries no package\n", args[0].c_str());
    return 1;
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    const auto& e = (*entries)[i];
    // One line per entry: index, position and length, in directory order.
    std::printf("%zu %u %u\n", i, e.position, e.length);
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: zi516-pack extract EXE N OUT\n");
    return 2;
  }
  // `stol` throws on text that is not a number or does not fit in a `long`, and the catch turns
  // that into the usage exit code 2.
  int32_t index = 0;
  try {
    size_t used = 0;
    const long v = std::stol(args[1], &used);
    // `used` rejects trailing text such as `3x`. Negative values within the `int32_t` range pass
    // through to the reader.
    if (used != args[1].size() || v < INT32_MIN || v > INT32_MAX) throw std::out_of_range("index");
    index = static_cast<int32_t>(v);
  } catch (const std::exception&) {
    std::fprintf(stderr, "zi516-pack: bad entry index '%s'\n", args[1].c_str());
    return 2;
  }
  // The program's own reader, so what is extracted is what the program would read.
  const auto entry = ReadPackageEntry(args[0], index);
  // Reported as a read failure whatever the reader rejected.
  if (!entry) {
    std::fprintf(stderr, "zi516-pack: cannot read %s\n", args[0].c_str());
    return 1;
  }
  if (!WriteWholeFile(args[2], entry->Data())) {
    std::fprintf(stderr, "zi516-pack: cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}

// Each registration object's constructor receives the command name, the help line and the handler.
const PackRegistration kAppend(
    {"append",
     "append EXE FILE...   put FILEs on EXE as package entries 0, 1, ... (replacing a package of ours)",
     Append});
const PackRegistration kList({"list",
                              "list EXE             one line per package entry: index position length",
                              List});
const PackRegistration kExtract(
    {"extract", "extract EXE N OUT    write package entry N to OUT (empty when there is none)", Extract});

}  // namespace
}  // namespace zi516::pack
