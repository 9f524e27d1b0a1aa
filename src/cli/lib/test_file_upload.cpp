/*
 * Asks the instrument for its test file and classifies the answer; UploadFailureText turns each
 * outcome into the line the command prints.
 */
#include "cli/lib/test_file_upload.h"

#include <cstdio>

#include "core/device/framing.h"

namespace zi516::cli {

UploadedTestFile RequestTestFile(InstrumentSession& session, std::chrono::milliseconds timeout) {
  // The outcome starts as SendFailed, which is what the early return after a failed send reports.
  UploadedTestFile result;
  const uint8_t request[4] = {};  // the content means nothing to the instrument
  if (!session.Send(MessageType::kUploadRequest, request)) return result;
  DeviceMessage message;
  switch (session.WaitForMessage(MessageType::kTestFileUpload, message, timeout)) {
    case InstrumentSession::Next::Message:
      break;
    case InstrumentSession::Next::Gone:
      result.outcome = UploadedTestFile::Outcome::Gone;
      return result;
    case InstrumentSession::Next::Timeout:
      result.outcome = UploadedTestFile::Outcome::Timeout;
      return result;
  }
  // The size is kept so that a short answer can be reported with its byte count; FromBytes gives
  // no image for it, which yields Short.
  result.payloadBytes = message.Payload.size();
  result.image = TestFileImage::FromBytes(message.Payload);
  result.outcome = result.image ? UploadedTestFile::Outcome::Received : UploadedTestFile::Outcome::Short;
  return result;
}

std::string UploadFailureText(const UploadedTestFile& upload, double timeoutS) {
  switch (upload.outcome) {
    case UploadedTestFile::Outcome::Received:
      return {};
    case UploadedTestFile::Outcome::SendFailed:
      return kTransferFailedText;
    case UploadedTestFile::Outcome::Gone:
      return "the instrument was disconnected before it sent its test file";
    case UploadedTestFile::Outcome::Timeout: {
      char text[96];
      // %g drops needless zeros: 5.0 prints as 5, and 0.5 as 0.5.
      std::snprintf(text, sizeof text, "the instrument sent no test file within %g s", timeoutS);
      return text;
    }
    case UploadedTestFile::Outcome::Short:
      return "the instrument sent a test file of " + std::to_string(upload.payloadBytes) +
             " bytes; a test file has " + std::to_string(kTestFileImageSize);
  }
  // Reached only for a value outside the listed outcomes.
  return {};
}

}  // namespace zi516::cli
