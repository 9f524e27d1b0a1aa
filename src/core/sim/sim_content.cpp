/*
 * Builds everything the simulated instrument sends or holds: captured-code records, log lines,
 * waveforms, and its factory test file, firmware and identity. All randomness comes from the one
 * SimRandom passed in. A seeded instrument repeats itself only while every function draws the same
 * number of values in the same order, so adding or removing a Between call changes every later
 * capture, log line and waveform. RandomCapture picks a format and fills in the code, carrier and
 * amplitude. EncodeCodeRecord packs the capture for the wire, and MakeWaveform keys a sine carrier
 * in marks and spaces.
 */
#include "core/sim/sim_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/base/bytes.h"
#include "core/firmware/image_checksum.h"

namespace zi516::sim {

// These are three shift-xor steps. A nonzero state never becomes zero, and the constructor
// replaces a zero seed, so the sequence never gets stuck at 0.
uint32_t SimRandom::Next() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

uint32_t SimRandom::Between(uint32_t lo, uint32_t hi) {
  if (hi <= lo) return lo;
  // The span is widened to 64 bits so the full range works. Between(0, 0xFFFFFFFF) gives a span of
  // 2^32 instead of wrapping to 0 and dividing by zero. Between(0, 11) has span 12 and yields 0 to
  // 11.
  const uint64_t span = static_cast<uint64_t>(hi) - lo + 1;
  return lo + static_cast<uint32_t>(Next() % span);
}

std::vector<uint8_t> EncodeCodeRecord(const CapturedCode& code) {
  // The buffer is zero-filled, so reserved bytes 10 and 11, the unused tail of the format field
  // and the full code's terminator are all 0. A 9-byte full code gives 67 + 9 + 1 = 77 bytes.
  std::vector<uint8_t> out(kCodeFullCodeOffset + code.fullCode.size() + 1, 0);
  write_u32le(out, 0, code.sequence);
  write_u32le(out, 4, code.tick);
  write_u16le(out, 8, code.bits);
  write_u16le(out, kCodeCarrierOffset, code.carrier);
  write_u16le(out, kCodeAmplitudeOffset, code.amplitude);
  // At most 50 bytes are copied, so byte 66, the last of the 51-byte field, always stays 0 and
  // ends the format.
  const size_t formatLength = std::min(code.format.size(), kCodeFormatWidth - 1);
  std::copy_n(code.format.begin(), formatLength, out.begin() + kCodeFormatOffset);
  std::copy(code.fullCode.begin(), code.fullCode.end(), out.begin() + kCodeFullCodeOffset);
  return out;
}

namespace {

std::string Format(const char* fmt, auto... args) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

// Carrier in 10 Hz units, jittered as a real measurement is.
uint16_t Jitter(SimRandom& r, uint16_t nominal, uint16_t spread) {
  // The bounds are computed in int and then taken as uint32_t. A nominal of 3800 with a spread of
  // 40 gives 3760 to 3840, that is 37.6 to 38.4 kHz.
  return static_cast<uint16_t>(r.Between(nominal - spread, nominal + spread));
}

CapturedCode Nec(SimRandom& r, bool extended) {
  CapturedCode c;
  uint8_t a = static_cast<uint8_t>(r.Between(0, 0xFF));
  // A plain NEC frame carries the inverted address in its second byte, while the extended form
  // draws an independent second byte. The fourth byte is always the inverted command.
  uint8_t a2 = extended ? static_cast<uint8_t>(r.Between(0, 0xFF)) : static_cast<uint8_t>(~a);
  uint8_t cmd = static_cast<uint8_t>(r.Between(0, 0xFF));
  c.format = extended ? "NEC-EXT" : "NEC";
  c.fullCode = Format("%02X %02X %02X %02X", a, a2, cmd, static_cast<uint8_t>(~cmd));
  c.carrier = Jitter(r, 3800, 40);
  c.bits = 32;
  return c;
}

CapturedCode Rc5(SimRandom& r) {
  CapturedCode c;
  unsigned address = r.Between(0, 31), command = r.Between(0, 63), toggle = r.Between(0, 1);
  c.format = "RC5";
  c.fullCode = Format("T=%u A=%02X C=%02X", toggle, address, command);
  c.carrier = Jitter(r, 3600, 30);
  c.bits = 14;
  return c;
}

CapturedCode Rc6(SimRandom& r) {
  CapturedCode c;
  unsigned address = r.Between(0, 255), command = r.Between(0, 255), toggle = r.Between(0, 1);
  c.format = "RC6";
  c.fullCode = Format("M=0 T=%u A=%02X C=%02X", toggle, address, command);
  c.carrier = Jitter(r, 3600, 30);
  c.bits = 21;
  return c;
}

CapturedCode Sony(SimRandom& r) {
  CapturedCode c;
  static constexpr uint16_t kBits[] = {12, 15, 20};
  // The frame length chooses both the format name (SONY12, SONY15 or SONY20) and the field layout.
  // 12 bits has a 5-bit address, 15 bits an 8-bit address, and 20 bits a 5-bit address plus an
  // extra 8-bit byte.
  c.bits = kBits[r.Between(0, 2)];
  unsigned command = r.Between(0, 127);
  c.format = Format("SONY%u", c.bits);
  if (c.bits == 12) {
    c.fullCode = Format("A=%02X C=%02X", r.Between(0, 31), command);
  } else if (c.bits == 15) {
    c.fullCode = Format("A=%02X C=%02X", r.Between(0, 255), command);
  } else {
    c.fullCode = Format("A=%02X E=%02X C=%02X", r.Between(0, 31), r.Between(0, 255), command);
  }
  c.carrier = Jitter(r, 4000, 40);
  return c;
}

CapturedCode Samsung(SimRandom& r) {
  CapturedCode c;
  uint8_t custom = static_cast<uint8_t>(r.Between(0, 0xFF)), cmd = static_cast<uint8_t>(r.Between(0, 0xFF));
  c.format = "SAMSUNG";
  c.fullCode = Format("%02X %02X %02X %02X", custom, custom, cmd, static_cast<uint8_t>(~cmd));
  c.carrier = Jitter(r, 3800, 40);
  c.bits = 32;
  return c;
}

CapturedCode Panasonic(SimRandom& r) {
  // Kaseikyo: maker code 0x2002, device, sub-device, command, XOR of the three.
  CapturedCode c;
  uint8_t device = static_cast<uint8_t>(r.Between(0, 0xFF)), sub = static_cast<uint8_t>(r.Between(0, 0xFF));
  uint8_t cmd = static_cast<uint8_t>(r.Between(0, 0xFF));
  c.format = "PANASONIC";
  c.fullCode =
      Format("02 20 %02X %02X %02X %02X", device, sub, cmd, static_cast<uint8_t>(device ^ sub ^ cmd));
  c.carrier = Jitter(r, 3670, 30);
  c.bits = 48;
  return c;
}

CapturedCode Jvc(SimRandom& r) {
  CapturedCode c;
  c.format = "JVC";
  c.fullCode = Format("%02X %02X", r.Between(0, 0xFF), r.Between(0, 0xFF));
  c.carrier = Jitter(r, 3800, 40);
  c.bits = 16;
  return c;
}

CapturedCode Sharp(SimRandom& r) {
  CapturedCode c;
  c.format = "SHARP";
  c.fullCode = Format("A=%02X C=%02X", r.Between(0, 31), r.Between(0, 255));
  c.carrier = Jitter(r, 3800, 40);
  c.bits = 15;
  return c;
}

CapturedCode Unknown(SimRandom& r) {
  // An undecoded frame: the instrument shows the first mark and space lengths in us.
  CapturedCode c;
  c.format = gbk::kFormatUnknown;
  // A lead mark and space are followed by six pairs, 14 numbers in all. The frame bits are 0
  // because nothing was decoded, and the carrier ranges from 30 to 56 kHz.
  unsigned mark = r.Between(2400, 9200), space = r.Between(1200, 4600);
  std::string code = Format("%u %u", mark, space);
  for (int i = 0; i < 6; ++i) code += Format(" %u %u", r.Between(480, 640), r.Between(480, 1750));
  c.fullCode = code;
  c.carrier = static_cast<uint16_t>(r.Between(3000, 5600));
  c.bits = 0;
  return c;
}

}  // namespace

CapturedCode RandomCapture(SimRandom& r) {
  CapturedCode c;
  // There are twelve outcomes. Plain NEC takes three of them, so about a quarter of captures are
  // NEC, and every other case, Unknown included, takes one.
  switch (r.Between(0, 11)) {
    case 0:
    case 1:
    case 2:
      c = Nec(r, false);
      break;
    case 3:
      c = Nec(r, true);
      break;
    case 4:
      c = Rc5(r);
      break;
    case 5:
      c = Rc6(r);
      break;
    case 6:
      c = Sony(r);
      break;
    case 7:
      c = Samsung(r);
      break;
    case 8:
      c = Panasonic(r);
      break;
    case 9:
      c = Jvc(r);
      break;
    case 10:
      c = Sharp(r);
      break;
    default:
      c = Unknown(r);
      break;
  }
  // A weak or distant remote leaves the carrier unmeasured now and then.
  if (r.Between(0, 9) == 0) c.carrier = kCarrierNotMeasured;
  c.amplitude = static_cast<uint16_t>(r.Between(800, 4200));
  return c;
}

std::string RandomLogLine(SimRandom& r) {
  switch (r.Between(0, 5)) {
    case 0:
      // This is kLogBattery followed by a voltage from 4.80V to 4.99V, with the hundredths padded
      // to two digits.
      return std::string(gbk::kLogBattery) + Format("%u.%02uV", 4u, r.Between(80, 99));
    case 1:
      return gbk::kLogUsbOk;
    case 2:
      return gbk::kLogWaiting;
    case 3:
      return Format("AGC gain=%u dB", r.Between(6, 30));
    case 4:
      return Format("Capture buffer %u bytes free", r.Between(1536, 2048));
    default:
      return gbk::kLogSelfTest;
  }
}

std::vector<uint8_t> MakeWaveform(SimRandom& r, uint16_t carrier) {
  // A carrier that is unmeasured or zero falls back to 3800, so a waveform can always be drawn.
  if (carrier == kCarrierNotMeasured || carrier == 0) carrier = 3800;
  const double period = 1e6 / (carrier * 10.0);  // samples per carrier cycle at 1 MHz
  std::vector<uint8_t> out(kWaveformSamples * 2);
  size_t i = 0;
  auto put = [&](int value) {
    // Each sample gets noise of -20 to +20 and is clamped to the 12-bit range 0..4095. It is then
    // written little-endian at byte 2*i. Every loop's check on kWaveformSamples keeps i inside the
    // buffer.
    value = std::clamp(value + static_cast<int>(r.Between(0, 40)) - 20, 0, 4095);
    write_u16le(out, 2 * i, static_cast<uint16_t>(value));
    ++i;
  };
  const int idle = 180;
  const double amplitude = 1500 + r.Between(0, 300);
  const double phase = r.Between(0, 99) / 100.0 * period;
  for (size_t n = r.Between(150, 400); n-- && i < kWaveformSamples;) put(idle);
  while (i < kWaveformSamples) {
    for (size_t n = 560; n-- && i < kWaveformSamples;) {
      // The angle follows the absolute sample index, so the carrier keeps one continuous phase
      // across marks. For 3800 the period is about 26.3 samples. With an amplitude of at most 1800
      // around 2048, the sine stays between 248 and 3848 before noise.
      const double angle = 2 * std::numbers::pi * (i + phase) / period;
      put(2048 + static_cast<int>(amplitude * std::sin(angle)));
    }
    // Each mark is 560 samples, 560 us at 1 MHz. The space after it is 560 or 1690 samples, drawn
    // at random like a remote's short and long bits. The last mark or space is cut off at the end
    // of the buffer.
    const size_t space = r.Between(0, 1) ? 1690 : 560;
    for (size_t n = space; n-- && i < kWaveformSamples;) put(idle);
  }
  return out;
}

std::vector<uint8_t> FactoryTestFile() {
  std::vector<uint8_t> image(kTestFileImageSize, 0);
  const std::string title = gbk::kTestFileTitle;
  std::copy(title.begin(), title.end(), image.begin());
  static constexpr const char* kKeys[] = {"POWER", "VOL+", "VOL-", "CH+",  "CH-",    "MUTE",
                                          "MENU",  "OK",   "UP",   "DOWN", "SOURCE", "EXIT"};
  constexpr uint16_t kCount = std::size(kKeys);
  image[51] = 1;
  write_u16le(image, 52, kCount);
  write_u32le(image, 56, 20190624);
  write_u16le(image, 62, 500);
  for (uint16_t i = 0; i < kCount; ++i) {
    const size_t at = 72 + 24 * size_t{i};
    image[at + 0] = 1;  // format: NEC
    image[at + 1] = 2;  // repeats
    // Commands step by 3 from 0x40. Key 0 gets 0x40 and the code word 0x00FF40BF; key 11, the last
    // of the 24-byte records that start at byte 72, gets 0x61.
    const uint8_t command = static_cast<uint8_t>(0x40 + 3 * i);
    write_u32le(image, at + 4, 0x00FF0000u | (command << 8) | static_cast<uint8_t>(~command));
    write_u32le(image, at + 8, 38000);
    image[at + 12] = 0;
    const std::string key = kKeys[i];
    std::copy(key.begin(), key.end(), image.begin() + at + 13);
  }
  return image;
}

std::vector<uint8_t> FactoryFirmware(uint32_t& end) {
  std::vector<uint8_t> image(kFlashSize, 0);
  // The seed is fixed, so every instrument's factory firmware holds the same bytes. Words up to
  // end are pseudo-random filler and the rest of the flash stays 0. end is a multiple of 4, so the
  // last word finishes exactly at end.
  SimRandom r(0x20190624);
  end = 0x226A4;
  for (uint32_t offset = 0; offset < end; offset += 4) write_u32le(image, offset, r.Next());
  // A Cortex-M vector table at the start of the firmware: stack top, reset handler.
  write_u32le(image, kFirmwareStart, 0x20005000u);
  write_u32le(image, kFirmwareStart + 4, kFlashBase + kFirmwareStart + 0x1C5u);
  write_u32le(image, kFirmwareLengthOffset, end - kFirmwareStart);
  write_u32le(image, kFirmwareChecksumOffset, 0);
  // The checksum word is zeroed before summing. The stored value is therefore the sum with that
  // word at 0, which is what the instrument's FirmwareSum recomputes.
  write_u32le(image, kFirmwareChecksumOffset, ImageChecksum(image, end));
  return image;
}

// The firmware checksum is left unset here; SimInstrument fills it in from its flash whenever it
// reports the identity.
StatusRecord FactoryIdentity() {
  StatusRecord s;
  s.word0 = 0x05160001u;
  s.serialNumber = 1906240137u;
  s.deviceKey = {0x3A5C, 0x91E7, 0x0B42, 0xC6D8, 0x5F13, 0xE2A9};
  s.hardwareVersion = 105;
  s.biosVersion = 102;
  s.firmwareVersion = 20107;
  const char date[] = "2019-06-24";
  // The text is copied with its terminating zero, 11 bytes in all, so firmwareDate must hold at
  // least that many.
  std::copy(std::begin(date), std::end(date), s.firmwareDate.begin());
  return s;
}

}  // namespace zi516::sim
