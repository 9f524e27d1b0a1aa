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
#include "core/device/instrument_session.h"
#include "core/io/atomic_file.h"
#include "core/io/file_path.h"
#include "core/io/stream.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

constexpr double kDefaultUploadTimeoutS = 10;
constexpr const char* kSendFailed = "数据转输失败，请检查设备电源、USB连接情况!";

int RunDownload(const CliContext& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("download FILE.rcf");
  const std::string& path = args[0];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec)) return FailPlain("文件不存在");
  TestFileImage image;
  const RcfResult result = LoadRcfFile(path, image);
  if (result != RcfResult::Ok) return FailPlain(RcfLoadFailureMessage(result, path));

  std::string error;
  auto session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!session) return FailPlain(std::string(kSendFailed) + "\nzi516-cli: " + error);
  if (!session->Send(MessageType::kTestFileDownload, image.bytes())) return FailPlain(kSendFailed);
  return 0;
}

// Seconds from `text`: a positive decimal number; nullopt otherwise.
std::optional<double> Seconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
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
  const uint8_t request[4] = {};  // the content means nothing to the instrument
  if (!session->Send(MessageType::kUploadRequest, request)) return FailPlain(kSendFailed);

  DeviceMessage message;
  // Log lines the instrument writes meanwhile are no answer; they are passed over.
  const auto timeout =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(timeoutS));
  switch (session->WaitForMessage(MessageType::kTestFileUpload, message, timeout)) {
    case InstrumentSession::Next::Message:
      break;
    case InstrumentSession::Next::Gone:
      return Fail("the instrument was disconnected before it sent its test file");
    case InstrumentSession::Next::Timeout: {
      char text[96];
      std::snprintf(text, sizeof text, "the instrument sent no test file within %g s", timeoutS);
      return Fail(text);
    }
  }
  const auto image = TestFileImage::FromBytes(message.Payload);
  if (!image) {
    return Fail("the instrument sent a test file of " + std::to_string(message.Payload.size()) +
                " bytes; a test file has " + std::to_string(kTestFileImageSize));
  }
  MemoryStream rcf;
  WriteRcf(rcf, *image);
  if (out == "-") return WriteStdout(rcf.Data()) ? 0 : Fail("cannot write to standard output");
  // Replaced at once or not at all: a failure leaves an existing file whole.
  if (!WriteFileAtomically(out, rcf.Data())) return FailPlain("Cannot create file " + out);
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
