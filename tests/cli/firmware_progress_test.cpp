// zi516-cli's firmware transfer: the progress texts, what the printer writes on a pipe and
// on a terminal, and the exit code of a transfer to the simulated instrument, finished or
// cut by unplugging it.
#include "cli/lib/firmware_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/device/framing.h"
#include "support/sim_device_fixture.h"

namespace zi516::cli {
namespace {

// Each case gives TransferProgress as blocks done, total blocks, bytes per block and elapsed ms.
// The bar has 20 cells, so 45% fills 9 of them. With nothing elapsed, rate and time left print as
// "--". Traced through the second case, the rate is 108 × 2060 = 222480 bytes in 3.5 s, which is
// 63566 B/s and, divided by 1024, 62.1 KB/s. The last case gives 2060 bytes in 2 ms, which is
// 1005.9 KB/s. The plain line uses only the counts.
TEST(FirmwareProgressText, BarAndPlainLines) {
  struct Case {
    TransferProgress p;
    const char* bar;
    const char* plain;
  } const cases[] = {
      {{0, 240, 2060, 0},
       "[....................]   0%  0/240 blocks  -- KB/s  --:-- left",
       "firmware: 0/240 blocks (0%)"},
      // 108 blocks of 2060 bytes in 3.5 s: 62.1 KB/s; 132 blocks left at 32.4 ms each.
      {{108, 240, 2060, 3500},
       "[#########...........]  45%  108/240 blocks  62.1 KB/s  0:05 left",
       "firmware: 108/240 blocks (45%)"},
      {{240, 240, 2060, 7800},
       "[####################] 100%  240/240 blocks  61.9 KB/s  0:00 left",
       "firmware: 240/240 blocks (100%)"},
      {{1, 1, 2060, 2},
       "[####################] 100%  1/1 blocks  1005.9 KB/s  0:00 left",
       "firmware: 1/1 blocks (100%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressBarLine(c.p), c.bar);
    EXPECT_EQ(ProgressPlainLine(c.p), c.plain);
  }
}

// Captures what a printer writes.
class Captured {
 public:
  // std::tmpfile gives a real FILE* that the printer writes to as it would to a stream, and
  // std::fclose in the destructor also removes the file.
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string Text() {
    // Text flushes and rewinds before reading, so it returns everything written so far, from the
    // start, each time it is called.
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    for (int c; (c = std::fgetc(file_)) != EOF;) s += char(c);
    return s;
  }

 private:
  std::FILE* file_;
};

// Fills the whole flash with 0x5A and sets end to `blocks` data blocks past kFirmwareStart. Tests
// that need the length field write it themselves.
FirmwareImage Image(uint32_t blocks) {
  FirmwareImage image;
  image.bytes.assign(kFlashSize, 0x5A);
  image.end = kFirmwareStart + blocks * kFirmwareBlockData;
  return image;
}

TEST(FirmwareProgressPrinter, PlainLinesAtEveryTenthAndAtTheEnd) {
  Captured out;
  uint64_t now = 0;
  // false selects the plain, non-terminal output. The lambda is the printer's clock, which the
  // test moves by changing `now`.
  ProgressPrinter printer(out.file(), false, [&] { return now; });
  const FirmwareImage image = Image(20);
  printer.TransferBegins(image);
  for (uint32_t n = 0; n < 20; ++n) {
    now += 30;
    // Blocks are reported by their start address, 30 ms apart.
    printer.BlockBegins(kFirmwareStart + n * kFirmwareBlockData);
  }
  printer.Finish(20);
  std::string expected = "firmware: 0/20 blocks (0%)\n";
  // The plain lines expected here are 0/20, every second block (each tenth of 20) and 20/20. Size
  // and time are passed as 0 because the plain text shows only the counts.
  for (uint32_t n = 2; n < 20; n += 2) expected += ProgressPlainLine({n, 20, 0, 0}) + "\n";
  expected += "firmware: 20/20 blocks (100%)\n";
  EXPECT_EQ(out.Text(), expected);
}

TEST(FirmwareProgressPrinter, TerminalBarIsRedrawnInPlaceAtMostEvery100Ms) {
  Captured out;
  uint64_t now = 0;
  ProgressPrinter printer(out.file(), true, [&] { return now; });
  printer.TransferBegins(Image(10));
  for (uint32_t n = 0; n < 10; ++n) {
    now += 40;
    printer.BlockBegins(kFirmwareStart + n * kFirmwareBlockData);
  }
  printer.Finish(10);
  const std::string text = out.Text();
  size_t draws = 0;
  // Every draw of the bar begins with '\r', so counting '\r' counts the draws.
  for (char c : text) draws += c == '\r';
  // The first draw, one every 120 ms of the 400 ms (blocks at 40 ... 400), and the last.
  EXPECT_EQ(draws, 5u);
  // The final draw ends the line, so later output starts on a line of its own.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("[####################] 100%  10/10 blocks"), std::string::npos);
}

class FirmwareCliTransfer : public testing_support::SimDeviceTest {
 protected:
  // `unplugBefore`: the instrument is unplugged just before the first message of that type.
  int Transfer(const FirmwareImage& image, FirmwarePacing pacing, std::string& err, int unplugBefore = -1) {
    // `errors` takes what the transfer reports. Progress output is kept apart, and its clock stays
    // at 0.
    Captured errors, progressOut;
    ProgressPrinter progress(progressOut.file(), false, [] { return uint64_t{0}; });
    const int rc = SendFirmwareWithProgress(
        image, backend.Instrument().Identity().serialNumber,
        [this, unplugBefore](uint8_t type, std::span<const uint8_t> payload) {
          // The Plugged check makes the unplug happen once, before the first message of type
          // `unplugBefore`. The default of -1 matches no type.
          if (type == unplugBefore && backend.Instrument().Plugged()) backend.Instrument().Unplug();
          return SendDeviceMessage(device.get(), true, type, payload.data(), int32_t(payload.size()));
        },
        pacing, progress, errors.file());
    err = errors.Text();
    return rc;
  }
  FirmwarePacing NoWaits() {
    // The sleep does nothing. The third callback, which returns 1, is the one replaced as Random31
    // below.
    return {[](uint32_t) {}, [] { return 0u; }, [] { return 1u; }};
  }
};

TEST_F(FirmwareCliTransfer, EveryBlockWrittenExitsZero) {
  FirmwareImage image = Image(3);
  // Stores the data length, end minus kFirmwareStart (three blocks here), at
  // kFirmwareLengthOffset.
  write_u32le(image.bytes, kFirmwareLengthOffset, image.end - kFirmwareStart);
  std::string err;
  EXPECT_EQ(Transfer(image, NoWaits(), err), 0);
  EXPECT_EQ(err, "firmware sent: 3 blocks and the end message\n");
  backend.Instrument().Sync();
  EXPECT_EQ(backend.Instrument().Counters().firmwareBlocksAccepted, 3u);
}

TEST_F(FirmwareCliTransfer, UnplugDuringTheTransferExitsOne) {
  FirmwarePacing pacing = NoWaits();
  int blocks = 0;
  // The third call unplugs the instrument. The expected message counts 2 of 6 blocks as sent.
  pacing.Random31 = [&] {
    if (++blocks == 3) backend.Instrument().Unplug();
    return 1u;
  };
  std::string err;
  EXPECT_EQ(Transfer(Image(6), pacing, err), 1);
  EXPECT_EQ(err, "zi516-cli: the update failed after 2 of 6 blocks: the instrument was lost\n");
}

TEST_F(FirmwareCliTransfer, InstrumentLostBeforeTheEndMessageExitsOne) {
  FirmwareImage image = Image(3);
  write_u32le(image.bytes, kFirmwareLengthOffset, image.end - kFirmwareStart);
  std::string err;
  // All three blocks go through, and the instrument is lost just before the end message.
  EXPECT_EQ(Transfer(image, NoWaits(), err, MessageType::kFirmwareEnd), 1);
  EXPECT_EQ(err,
            "zi516-cli: the update failed after all 3 blocks: the instrument was lost before the end "
            "message\n");
}

TEST_F(FirmwareCliTransfer, InstrumentGoneBeforeTheStartExitsOne) {
  // Unplugged before Transfer, so no block is ever offered.
  backend.Instrument().Unplug();
  std::string err;
  EXPECT_EQ(Transfer(Image(2), NoWaits(), err), 1);
  EXPECT_EQ(err, "zi516-cli: the update could not start: the instrument is not connected\n");
}

}  // namespace
}  // namespace zi516::cli
