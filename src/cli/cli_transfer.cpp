// zi516-cli download / upload: a test file to the instrument and back, as the program's
// file menu moves them.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli.h"
#include "cli/lib/test_file_upload.h"
#include "core/device/instrument_session.h"
#include "core/io/atomic_file.h"
#include "core/io/file_path.h"
#include "core/io/stream.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

constexpr double kDefaultUploadTimeoutS = 10;
// Download and upload report send failures with the same shared text.
constexpr const char* kSendFailed = kTransferFailedText;

int RunDownload(const CliContext& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("download FILE.rcf");
  const std::string& path = args[0];
  std::error_code ec;
  // The test is is_regular_file, not exists, so a folder of that name is also reported as missing.
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec)) return FailPlain("文件不存在");
  TestFileImage image;
  const RcfResult result = LoadRcfFile(path, image);
  if (result != RcfResult::Ok) return FailPlain(RcfLoadFailureMessage(result, path));

  std::string error;
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  // The shared failure text comes first, then a second prefixed line with the reason the session
  // could not be opened.
  if (!session) return FailPlain(std::string(kSendFailed) + "\nzi516-cli: " + error);
  // The loaded image's bytes go out as one test-file download message; a false return from Send is
  // the only failure checked.
  if (!session->Send(MessageType::kTestFileDownload, image.bytes())) return FailPlain(kSendFailed);
  return 0;
}

// Seconds from `text`: a positive decimal number; nullopt otherwise.
std::optional<double> Seconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // Rejects an empty text, trailing characters, out-of-range values, zero, negatives, NaN (caught
  // by the !(v > 0) test) and anything above a day. For example, "2.5" gives 2.5, while "5s" and
  // "0" give nullopt.
  if (text.empty() || *end != '\0' || errno != 0 || !(v > 0) || v > 86400) return std::nullopt;
  return v;
}

bool WriteStdout(const std::vector<uint8_t>& bytes) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // RCF bytes, not text
#endif
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

int RunUpload(const CliContext& ctx, const std::vector<std::string>& args) {
  constexpr const char* kUsage = "upload OUT.rcf [--timeout S]";
  std::string out;
  double timeoutS = kDefaultUploadTimeoutS;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --timeout at the end with no value is not taken here; it starts with "--", so it falls
    // through to the usage error.
    if (args[i] == "--timeout" && i + 1 < args.size()) {
      const auto s = Seconds(args[++i]);
      if (!s) return Fail("--timeout takes a number of seconds above 0, not '" + args[i] + "'");
      timeoutS = *s;
    } else if (out.empty() && (args[i] == "-" || args[i].rfind("--", 0) != 0)) {
      out = args[i];
    } else {
      return Usage(kUsage);
    }
  }
  if (out.empty()) return Usage(kUsage);

  std::string error;
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!session) return FailPlain(std::string(kSendFailed) + "\nzi516-cli: " + error);
  const auto timeout =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(timeoutS));
  const UploadedTestFile upload = RequestTestFile(*session, timeout);
  if (upload.outcome == UploadedTestFile::Outcome::SendFailed) return FailPlain(kSendFailed);
  // Outcomes other than SendFailed and Received are described by UploadFailureText, which is given
  // the timeout in seconds for its message.
  if (upload.outcome != UploadedTestFile::Outcome::Received) return Fail(UploadFailureText(upload, timeoutS));
  MemoryStream rcf;
  // The received image is serialised in memory first, so nothing is written to the target until
  // the whole file is ready.
  WriteRcf(rcf, *upload.image);
  // "-" writes to standard output directly; that path has no atomic replacement.
  if (out == "-") return WriteStdout(rcf.Data()) ? 0 : Fail("cannot write to standard output");
  // Replaced at once or not at all: a failure leaves an existing file whole.
  const auto file = AtomicFileStream::Create(out);
  if (!file) return FailPlain("Cannot create file " + out);
  const auto& data = rcf.Data();
  // A short write and a failed Commit are both reported as a write failure.
  if (file->Write(data.data(), data.size()) != data.size() || !file->Commit()) {
    return FailPlain("Cannot write file " + out);
  }
  return 0;
}

const CliRegistration kDownload{{
    {"download"},
    "download FILE.rcf     sends an RCF test file to the instrument",
    RunDownload,
}};
const CliRegistration kUpload{{
    {"upload"},
    "upload OUT.rcf [--timeout S]\n"
    "                      asks the instrument for its test file and saves it as an RCF file\n"
    "                        (\"-\": to standard output); waits S seconds for it (default 10)",
    RunUpload,
}};

}  // namespace
}  // namespace zi516::cli
