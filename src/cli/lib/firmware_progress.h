#pragma once
// How zi516-cli shows a firmware transfer on standard error: a bar redrawn in place on a
// terminal (percent, blocks, bytes/s, time left), plain lines otherwise.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/firmware/firmware_transfer.h"

namespace zi516::cli {

// One state of a transfer: `done` of `total` blocks sent after `elapsedMs` of sending.
struct TransferProgress {
  uint32_t done = 0;
  uint32_t total = 0;
  uint32_t blockBytes = 0;  // bytes on the wire per block
  uint64_t elapsedMs = 0;
};

// "[#########...........]  45%  108/240 blocks  63.1 KB/s  0:04 left" (a 20-character bar;
// rate and time left as "--" until a block has gone).
std::string ProgressBarLine(const TransferProgress& p);
// "firmware: 108/240 blocks (45%)".
std::string ProgressPlainLine(const TransferProgress& p);

// Writes the progress of a transfer to `out`: on a terminal the bar, redrawn at most every
// 100 ms and ended by a line feed; otherwise a plain line at every tenth of the blocks.
// `nowMs` gives milliseconds of a monotonic clock.
class ProgressPrinter : public FirmwareTransferObserver {
 public:
  ProgressPrinter(std::FILE* out, bool terminal, std::function<uint64_t()> nowMs);
  void TransferBegins(const FirmwareImage& image) override;
  void BlockBegins(uint32_t offset) override;
  // The transfer has ended; `done` blocks were written.
  void Finish(uint32_t done);

 private:
  void Show(uint32_t done, bool force);

  std::FILE* out_;
  bool terminal_;
  std::function<uint64_t()> nowMs_;
  uint32_t total_ = 0;
  uint64_t startMs_ = 0;
  uint64_t lastDrawMs_ = 0;
  uint32_t lastPlainStep_ = 0;
  bool started_ = false;
};

// Sends `image` as the program does and shows its progress on `err`. Returns 0 when every
// block and the end message were written ("firmware sent: N blocks and the end message");
// 1, with a message on `err`, when the instrument could not be reached or was lost before
// the end message was written.
int SendFirmwareWithProgress(const FirmwareImage& image, uint32_t serialNumber, const FirmwareSend& send,
                             const FirmwarePacing& pacing, ProgressPrinter& progress, std::FILE* err);

}  // namespace zi516::cli
