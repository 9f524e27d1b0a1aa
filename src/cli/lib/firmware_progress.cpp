/*
 * Shows a firmware transfer's progress and runs the transfer with it. SendFirmwareWithProgress
 * wraps the caller's send so it counts written blocks, and passes the printer to SendFirmwareImage
 * as its observer. It then calls Finish with that count and turns the result into an exit code and
 * a message. Show limits terminal redraws by time and plain lines by tenths of the transfer.
 */
#include "cli/lib/firmware_progress.h"

#include <algorithm>

#include "core/device/framing.h"

namespace zi516::cli {

namespace {

constexpr int kBarWidth = 20;
constexpr uint64_t kRedrawMs = 100;
constexpr uint32_t kPlainSteps = 10;

// An empty transfer counts as complete. The product is taken in 64 bits so done times 100 cannot
// wrap; 108 of 240 gives 45.
uint32_t Percent(const TransferProgress& p) {
  return p.total == 0 ? 100 : uint32_t(uint64_t{p.done} * 100 / p.total);
}

}  // namespace

std::string ProgressBarLine(const TransferProgress& p) {
  // Uses the same 64-bit scaling onto the 20 characters: 108 of 240 fills 9.
  const int filled = p.total == 0 ? kBarWidth : int(uint64_t{p.done} * kBarWidth / p.total);
  std::string line =
      "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "]";
  char text[96];
  std::snprintf(text, sizeof text, " %3u%%  %u/%u blocks", Percent(p), p.done, p.total);
  line += text;
  // With nothing sent or no time passed, there is no rate to divide by.
  if (p.done == 0 || p.elapsedMs == 0) return line + "  -- KB/s  --:-- left";
  const double bytesPerSecond = double(p.done) * p.blockBytes * 1000.0 / double(p.elapsedMs);
  // Elapsed time is scaled by blocks left over blocks done and rounded up to whole seconds: 3000
  // ms at 108 of 240 gives 3000*132/108 = 3666 ms, then 4 s, shown as 0:04.
  const uint64_t leftSeconds = (p.elapsedMs * (p.total - p.done) / p.done + 999) / 1000;
  std::snprintf(text, sizeof text, "  %.1f KB/s  %llu:%02llu left", bytesPerSecond / 1024.0,
                static_cast<unsigned long long>(leftSeconds / 60),
                static_cast<unsigned long long>(leftSeconds % 60));
  return line + text;
}

std::string ProgressPlainLine(const TransferProgress& p) {
  char text[64];
  std::snprintf(text, sizeof text, "firmware: %u/%u blocks (%u%%)", p.done, p.total, Percent(p));
  return text;
}

ProgressPrinter::ProgressPrinter(std::FILE* out, bool terminal, std::function<uint64_t()> nowMs)
    : out_(out), terminal_(terminal), nowMs_(std::move(nowMs)) {}

void ProgressPrinter::TransferBegins(const FirmwareImage& image) {
  total_ = image.BlockCount();
  started_ = false;
  lastPlainStep_ = 0;
  Show(0, true);
}

void ProgressPrinter::BlockBegins(uint32_t offset) {
  // Counts the blocks sent before the one at `offset`; the first block's offset gives 0.
  const uint32_t done = (offset - kFirmwareStart) / kFirmwareBlockData;
  // The clock starts with the first block: the wait before it is not the link's time.
  if (!started_) {
    started_ = true;
    startMs_ = nowMs_();
  }
  Show(done, false);
}

void ProgressPrinter::Finish(uint32_t done) {
  if (total_ == 0) return;  // the transfer never began
  Show(done, true);
  if (terminal_) std::fputc('\n', out_);
  std::fflush(out_);
}

void ProgressPrinter::Show(uint32_t done, bool force) {
  const uint64_t now = nowMs_();
  // Elapsed time stays 0 until the first block starts, so no rate is shown before then.
  const TransferProgress p{done, total_, kFirmwareBlockPayload, started_ ? now - startMs_ : 0};
  if (terminal_) {
    // Forced draws at start and finish ignore the 100 ms limit; the carriage return rewrites the
    // same line.
    if (!force && now - lastDrawMs_ < kRedrawMs) return;
    lastDrawMs_ = now;
    std::fprintf(out_, "\r%s", ProgressBarLine(p).c_str());
  } else {
    // The tenth reached: 108 of 240 is step 4. A line prints only when the step changes, so 240
    // blocks print at 24, 48 and so on.
    const uint32_t step = total_ == 0 ? kPlainSteps : uint32_t(uint64_t{done} * kPlainSteps / total_);
    if (!force && step == lastPlainStep_) return;
    lastPlainStep_ = step;
    std::fprintf(out_, "%s\n", ProgressPlainLine(p).c_str());
  }
  std::fflush(out_);
}

int SendFirmwareWithProgress(const FirmwareImage& image, uint32_t serialNumber, const FirmwareSend& send,
                             const FirmwarePacing& pacing, ProgressPrinter& progress, std::FILE* err) {
  uint32_t written = 0;
  // Counts only block messages that were written, so the end message and failed writes are
  // excluded.
  const FirmwareSend counting = [&](uint8_t type, std::span<const uint8_t> payload) {
    const bool ok = send(type, payload);
    if (ok && type == MessageType::kFirmwareBlock) ++written;
    return ok;
  };
  const FirmwareTransferResult result = SendFirmwareImage(image, serialNumber, counting, pacing, progress);
  progress.Finish(written);
  switch (result) {
    case FirmwareTransferResult::Sent:
      // Written is all the link can tell: whether the instrument took the blocks shows in
      // its checksum once it is back.
      std::fprintf(err, "firmware sent: %u blocks and the end message\n", written);
      return 0;
    case FirmwareTransferResult::NotConnected:
      std::fprintf(err, "zi516-cli: the update could not start: the instrument is not connected\n");
      return 1;
    case FirmwareTransferResult::Interrupted:
      break;
  }
  // An interrupted transfer with every block written lost the instrument at the end message.
  if (written == image.BlockCount())
    std::fprintf(
        err,
        "zi516-cli: the update failed after all %u blocks: the instrument was lost before the end message\n",
        written);
  else
    std::fprintf(err, "zi516-cli: the update failed after %u of %u blocks: the instrument was lost\n",
                 written, image.BlockCount());
  return 1;
}

}  // namespace zi516::cli
