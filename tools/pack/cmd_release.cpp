// zi516-pack release: puts a firmware release on the program. demo-release writes the
// demo release that the simulated instrument is built against.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/base/bytes.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_layout.h"
#include "core/firmware/hex_loader.h"
#include "core/io/stream.h"
#include "lzhuf_encoder.h"
#include "pack.h"
#include "package_writer.h"

namespace zi516::pack {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// release.txt: lines "key = value"; '#' starts a comment line.
bool ReadReleaseText(const std::string& path, std::string& name, std::string& version, std::string& date) {
  std::vector<uint8_t> raw;
  if (!ReadWholeFile(path, raw)) return false;
  const std::string text(raw.begin(), raw.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "name")
      name = value;
    else if (key == "version")
      version = value;
    else if (key == "date")
      date = value;
  }
  return !name.empty() && !version.empty() && !date.empty();
}

std::vector<uint8_t> TextBytes(const std::string& s) { return {s.begin(), s.end()}; }

// The loader drops data outside its buffer without a word, so a firmware that outgrew the
// flash would reach the instrument cut. True, with a message, when a load skipped any.
bool DropsData(const char* file, const char* area, uint32_t base, uint32_t size,
               const HexSkippedData& skipped) {
  if (skipped.count == 0) return false;
  std::fprintf(
      stderr,
      "zi516-pack: %s has %u data %s outside %s (0x%08X to 0x%08X), the first at 0x%08X; the program "
      "would drop them\n",
      file, skipped.count, skipped.count == 1 ? "byte" : "bytes", area, base, base + size - 1,
      skipped.first_address);
  return true;
}

int Release(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: zi516-pack release EXE DIR\n");
    return 2;
  }
  const std::string& exe_path = args[0];
  const std::string dir = args[1] + "/";
  std::string name, version, date;
  if (!ReadReleaseText(dir + "release.txt", name, version, date)) {
    std::fprintf(stderr, "zi516-pack: %srelease.txt must give name, version and date\n", dir.c_str());
    return 1;
  }
  std::vector<uint8_t> flash_hex, info_hex, exe;
  if (!ReadWholeFile(dir + "flash.hex", flash_hex) || !ReadWholeFile(dir + "info.hex", info_hex)) {
    std::fprintf(stderr, "zi516-pack: cannot read %sflash.hex or %sinfo.hex\n", dir.c_str(), dir.c_str());
    return 1;
  }
  // Refuse texts the program would reject, so a broken release never reaches a build.
  for (const auto& [file, text] : {std::pair{"flash.hex", &flash_hex}, std::pair{"info.hex", &info_hex}}) {
    if (text->size() > kMaxFirmwareTextSize) {
      std::fprintf(stderr, "zi516-pack: %s is %zu bytes; the program expands at most %u\n", file,
                   text->size(), kMaxFirmwareTextSize);
      return 1;
    }
  }
  {
    std::vector<uint8_t> image(kFlashSize, 0);
    MemoryStream s(flash_hex);
    HexSkippedData flash_skipped;
    const uint32_t end = LoadHexFlashImage(image.data(), kFlashSize, s, &flash_skipped);
    if (end <= kFirmwareStart) {
      std::fprintf(stderr, "zi516-pack: flash.hex %s\n",
                   end == 0 ? "is rejected by the loader" : "holds nothing above offset 0x8000");
      return 1;
    }
    if (DropsData("flash.hex", "the flash", kFlashBase, kFlashSize, flash_skipped)) return 1;
    std::vector<uint8_t> info(DefaultInfoBlock().begin(), DefaultInfoBlock().end());
    MemoryStream t(info_hex);
    HexSkippedData info_skipped;
    if (LoadHexInfoBlock(info.data(), kInfoBlockSize, t, &info_skipped) == 0) {
      std::fprintf(stderr, "zi516-pack: info.hex is rejected by the loader\n");
      return 1;
    }
    if (DropsData("info.hex", "the information block", 0, kInfoBlockSize, info_skipped)) return 1;
  }
  if (!ReadWholeFile(exe_path, exe)) {
    std::fprintf(stderr, "zi516-pack: cannot read %s\n", exe_path.c_str());
    return 1;
  }
  const std::vector<PackageInput> inputs = {
      {"name", TextBytes(name)},
      {"version", TextBytes(version)},
      {"date", TextBytes(date)},
      {"flash.hex", LzhufCompress(flash_hex)},
      {"info.hex", LzhufCompress(info_hex)},
  };
  const std::vector<uint8_t> out = AppendPackage(exe, inputs);
  if (!ReplaceFile(exe_path, out)) {
    std::fprintf(stderr, "zi516-pack: cannot write %s\n", exe_path.c_str());
    return 1;
  }
  return 0;
}

// --- the demo release --------------------------------------------------------------

// A fixed xorshift sequence, so the demo release is the same on every run.
struct DemoRandom {
  uint32_t s = 0x516C2510u;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<uint8_t>(s[i]);
}

// Halfwords that look like Thumb code: mostly common 16-bit opcodes with register fields.
void FillCode(std::vector<uint8_t>& b, size_t from, size_t to, DemoRandom& rng) {
  static const uint16_t kOps[] = {0x4600, 0x6800, 0x6000, 0x2000, 0x3000, 0x1C00, 0xB500, 0xBD00,
                                  0x4770, 0xD000, 0xE000, 0x4280, 0x7800, 0x7000, 0x8800, 0xF000};
  for (size_t i = from; i + 1 < to; i += 2) {
    const uint32_t r = rng.Next();
    uint16_t op = kOps[r & 15];
    if (op != 0x4770) op = static_cast<uint16_t>(op | ((r >> 8) & 0xFF));
    write_u16le(b, i, op);
  }
}

std::vector<uint8_t> DemoDefaultInfoBlock() {
  std::vector<uint8_t> b(kInfoBlockSize, 0xFF);
  PutText(b, 0x000, "ZINF");
  write_u16le(b, 0x004, 1);       // layout version
  write_u16le(b, 0x006, 2048);    // block size
  write_u16le(b, 0x008, 0x0102);  // hardware revision
  write_u16le(b, 0x00A, 3);       // parameter groups below
  for (int i = 0; i < 16; ++i) {
    write_u16le(b, 0x010 + 2 * i, static_cast<uint16_t>(3000 + 200 * i));  // carrier points, 10 Hz
    write_u16le(b, 0x030 + 2 * i, static_cast<uint16_t>(1000));            // amplitude gain, 1/1000
  }
  // Receiver timing: shortest mark (us), longest gap (us), frame timeout (ms), repeat window (ms).
  write_u16le(b, 0x050, 100);
  write_u16le(b, 0x052, 20000);
  write_u16le(b, 0x054, 120);
  write_u16le(b, 0x056, 250);
  for (int i = 0; i < 64; ++i) b[0x080 + i] = 0x01;  // every decoder format enabled
  PutText(b, 0x100, "ZI-516 DEFAULT PARAMETERS");
  return b;
}

std::string DemoInfoHex() {
  // The release's calibration: header and the two calibration tables (0x000-0x04F).
  std::vector<uint8_t> b = DemoDefaultInfoBlock();
  b.resize(0x50);
  write_u16le(b, 0x004, 1);
  for (int i = 0; i < 16; ++i) {
    write_u16le(b, 0x010 + 2 * i, static_cast<uint16_t>(3000 + 200 * i + (i % 3) - 1));
    write_u16le(b, 0x030 + 2 * i, static_cast<uint16_t>(1000 + 7 * i - 40));
  }
  return WriteIntelHex(b, 0);
}

std::string DemoFlashHex(const std::string& version) {
  DemoRandom rng;
  // Boot loader (never sent by the update, but part of the image text).
  std::vector<uint8_t> boot(0x2000, 0);
  write_u32le(boot, 0, 0x20002000u);
  for (int v = 1; v < 16; ++v) write_u32le(boot, 4 * v, kFlashBase + 0x101u + 4 * v);
  FillCode(boot, 0x100, 0x1F00, rng);
  PutText(boot, 0x1F00, "ZI-516 BOOT 1.0");

  // Application below the information block; 0x8200-0x820F stay zero for the fields the
  // update writes (length, checksum).
  const size_t app_lo_size = 0xC000 - 0x8000;
  std::vector<uint8_t> app_lo(app_lo_size, 0);
  write_u32le(app_lo, 0, 0x20005000u);
  for (int v = 1; v < 64; ++v) write_u32le(app_lo, 4 * v, kFlashBase + 0x8401u + 8 * v);
  PutText(app_lo, 0x210, "ZI-516 FW " + version);
  FillCode(app_lo, 0x400, app_lo_size, rng);

  // Application above the information block (0xC000-0xC7FF is the block itself).
  const uint32_t app_hi_start = 0xC800;
  const uint32_t end = 0x1C32C;  // not a multiple of 2048: the last block is partial
  std::vector<uint8_t> app_hi(end - app_hi_start, 0);
  FillCode(app_hi, 0, app_hi.size() - 0x200, rng);
  size_t at = app_hi.size() - 0x200;
  for (const char* s : {"NEC", "NEC2", "RC5", "RC6", "SONY12", "SONY15", "SONY20", "JVC", "SAMSUNG",
                        "PANASONIC", "SHARP", "DENON", "MITSUBISHI", "RCA", "UNKNOWN"}) {
    PutText(app_hi, at, s);
    at += 16;
  }
  PutText(app_hi, app_hi.size() - 4, "END!");

  return WriteIntelHex(
      {{kFlashBase, boot}, {kFlashBase + 0x8000, app_lo}, {kFlashBase + app_hi_start, app_hi}});
}

int DemoRelease(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: zi516-pack demo-release DIR\n");
    return 2;
  }
  const std::string dir = args[0] + "/";
  const std::string version = "1.0.3";
  const std::string flash = DemoFlashHex(version);
  const std::string info = DemoInfoHex();
  const std::string release =
      "# The firmware release packed into zi516 by the build.\nname = ZI-516 demo firmware\nversion = " +
      version + "\ndate = 2024-05-20\n";
  const bool ok = WriteWholeFile(dir + "flash.hex", TextBytes(flash)) &&
                  WriteWholeFile(dir + "info.hex", TextBytes(info)) &&
                  WriteWholeFile(dir + "default-info-block.bin", DemoDefaultInfoBlock()) &&
                  WriteWholeFile(dir + "release.txt", TextBytes(release));
  if (!ok) {
    std::fprintf(stderr, "zi516-pack: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}

const PackRegistration kRelease(
    {"release",
     "release EXE DIR      pack DIR's firmware release (release.txt, flash.hex, info.hex) onto EXE",
     Release});
const PackRegistration kDemoRelease({"demo-release",
                                     "demo-release DIR     write the demo firmware release into DIR",
                                     DemoRelease});

}  // namespace
}  // namespace zi516::pack
