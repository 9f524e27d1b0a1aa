// zi516-cli rcf dump / rcf make: an RCF test file as JSON and back. Texts are GBK in the
// file and UTF-8 in the JSON; integers are unsigned decimals.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "cli/lib/rcf_json.h"
#include "core/io/file_path.h"
#include "core/io/stream.h"
#include "core/testfiles/rcf.h"

namespace zi516::cli {
namespace {

// Dumps one RCF file as JSON on standard output. Each failure uses the program's own message texts
// through FailPlain, without the tool's prefix.
int RcfDump(const CliContext&, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("rcf dump FILE.rcf");
  const std::string& path = args[0];
  std::error_code ec;
  // Checked first so that a missing file gets the program's own not-found text rather than a load
  // result.
  if (!std::filesystem::exists(PathFromUtf8(path), ec)) return FailPlain("文件不存在");
  TestFileImage image;
  const RcfResult result = LoadRcfFile(path, image);
  if (result != RcfResult::Ok) return FailPlain(RcfLoadFailureMessage(result, path));

  std::string badField;
  const std::optional<std::string> json = TestFileToJson(image, badField);
  // TestFileToJson names in badField the text field it could not convert.
  if (!json) return FailPlain(path + ": " + badField + " is not valid GBK text");
  std::printf("%s\n", json->c_str());
  return 0;
}

int RcfMake(const CliContext&, const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("rcf make FILE.json OUT.rcf");
  const std::string& in = args[0];
  const std::string& out = args[1];
  std::vector<uint8_t> text;
  if (!ReadWholeFile(in, text)) return FailPlain("Cannot open file " + in);
  std::string error;
  const std::optional<TestFileImage> image = TestFileFromJson(text, error);
  if (!image) return FailPlain(in + ": " + error);
  // Only CannotCreate gets its own text; every other failed result is reported as a write failure.
  switch (SaveRcfFile(out, *image)) {
    case RcfResult::Ok:
      return 0;
    case RcfResult::CannotCreate:
      return FailPlain("Cannot create file " + out);
    default:
      return FailPlain("Cannot write file " + out);
  }
}

}  // namespace

// Load results without a text of their own, such as CannotCreate, fall to the default "Cannot open
// file" message.
std::string RcfLoadFailureMessage(RcfResult result, const std::string& path) {
  switch (result) {
    case RcfResult::UnknownFormat:
      return "未知的文件格式！";
    case RcfResult::WrongVersion:
      return "文件版本错误！";
    case RcfResult::ReadFailed:
      return "Cannot read file " + path;
    default:
      return "Cannot open file " + path;
  }
}

namespace {

// Registered at start-up like the other commands; each usage text is a single help line.
const CliRegistration kDump{{{"rcf", "dump"}, "rcf dump FILE.rcf           a test file as JSON", RcfDump}};
const CliRegistration kMake{
    {{"rcf", "make"}, "rcf make FILE.json OUT.rcf  a test file from its JSON form", RcfMake}};

}  // namespace
}  // namespace zi516::cli
