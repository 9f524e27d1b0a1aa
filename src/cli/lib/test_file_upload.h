#pragma once
// zi516-cli upload: the instrument asked for its test file, and its answer awaited.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "core/device/instrument_session.h"
#include "core/testfiles/test_file_image.h"

namespace zi516::cli {

struct UploadedTestFile {
  enum class Outcome {
    Received,    // `image` holds the test file
    SendFailed,  // the request could not be sent
    Gone,        // the instrument went before it answered
    Timeout,     // no answer within the time allowed
    Short,       // the answer holds fewer bytes than a test file (`payloadBytes`)
  };
  Outcome outcome = Outcome::SendFailed;
  std::optional<TestFileImage> image;
  size_t payloadBytes = 0;  // of the answer, when one came
};

// Sends the upload request on `session` (queued mode, reader running) and waits up to
// `timeout` for the instrument's test file; other messages meanwhile are passed over.
UploadedTestFile RequestTestFile(InstrumentSession& session, std::chrono::milliseconds timeout);

// What zi516-cli says when the upload failed: the program's own transfer warning for a
// request that could not be sent, otherwise an English line without the command's prefix.
// `timeoutS` is the time that was allowed. Empty for Received.
std::string UploadFailureText(const UploadedTestFile& upload, double timeoutS);

// The program's transfer warning.
inline constexpr const char* kTransferFailedText = "数据转输失败，请检查设备电源、USB连接情况!";

}  // namespace zi516::cli
