#pragma once
// What the simulated instrument says: captured codes of common remote-control formats,
// log lines in GBK, carrier waveforms, its factory test file, firmware and identity.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/sim/sim_protocol.h"

namespace zi516::sim {

// A small deterministic generator (xorshift32) so that a seeded instrument repeats itself.
class SimRandom {
 public:
  explicit SimRandom(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next();
  // A value in [lo, hi]; lo when hi <= lo.
  uint32_t Between(uint32_t lo, uint32_t hi);

 private:
  uint32_t state_;
};

// Texts the instrument writes, 8-bit GBK.
namespace gbk {
inline constexpr const char kLogBootDone[] =
    "\xCF\xB5\xCD\xB3\xC6\xF4\xB6\xAF\xCD\xEA\xB3\xC9";                            // 系统启动完成
inline constexpr const char kLogBattery[] = "\xB5\xE7\xB3\xD8\xB5\xE7\xD1\xB9: ";  // 电池电压:
inline constexpr const char kLogUsbOk[] = "USB\xC1\xAC\xBD\xD3\xD5\xFD\xB3\xA3";   // USB连接正常
inline constexpr const char kLogSelfTest[] =
    "\xBA\xEC\xCD\xE2\xBD\xD3\xCA\xD5\xCD\xB7\xD7\xD4\xBC\xEC\xCD\xA8\xB9\xFD";  // 红外接收头自检通过
inline constexpr const char kLogWaiting[] =
    "\xD1\xA7\xCF\xB0\xC4\xA3\xCA\xBD: \xB5\xC8\xB4\xFD\xD2\xA3\xBF\xD8\xD0\xC5\xBA\xC5";  // 学习模式:
                                                                                           // 等待遥控信号
inline constexpr const char kLogDecoded[] = "\xBD\xE2\xC2\xEB\xCD\xEA\xB3\xC9: ";  // 解码完成:
inline constexpr const char kLogTestFileIn[] =
    "\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE\xD2\xD1\xBD\xD3\xCA\xD5";  // 测试文件已接收
inline constexpr const char kLogTestFileBad[] =
    "\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE\xB3\xA4\xB6\xC8\xB4\xED\xCE\xF3";  // 测试文件长度错误
inline constexpr const char kLogTestFileOut[] =
    "\xBF\xAA\xCA\xBC\xC9\xCF\xB4\xAB\xB2\xE2\xCA\xD4\xCE\xC4\xBC\xFE";  // 开始上传测试文件
inline constexpr const char kLogUpdateStart[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xBF\xAA\xCA\xBC";  // 固件更新开始
inline constexpr const char kLogUpdateDone[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCD\xEA\xB3\xC9";  // 固件更新完成
inline constexpr const char kLogUpdateBadAddress[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC: \xB5\xD8\xD6\xB7\xB4\xED\xCE\xF3";  // 固件更新失败:
                                                                                           // 地址错误
inline constexpr const char kLogUpdateBadPercent[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC: \xBD\xF8\xB6\xC8\xB4\xED\xCE\xF3";  // 固件更新失败:
                                                                                           // 进度错误
inline constexpr const char kLogUpdateBadChecksum[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC: \xD0\xA3\xD1\xE9\xBA\xCD\xB4\xED\xCE\xF3";  // 固件更新失败:
                                                                                                   // 校验和错误
inline constexpr const char kLogUpdateIncomplete[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC: \xCA\xFD\xBE\xDD\xB2\xBB\xCD\xEA\xD5\xFB";  // 固件更新失败:
                                                                                                   // 数据不完整
inline constexpr const char kLogUpdateBadBlock[] =
    "\xB9\xCC\xBC\xFE\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC: "
    "\xCA\xFD\xBE\xDD\xBF\xE9\xB3\xA4\xB6\xC8\xB4\xED\xCE\xF3";  // 固件更新失败: 数据块长度错误
inline constexpr const char kLogWaveOn[] = "\xB2\xA8\xD0\xCE\xB7\xA2\xCB\xCD: \xBF\xAA";  // 波形发送: 开
inline constexpr const char kLogWaveOff[] = "\xB2\xA8\xD0\xCE\xB7\xA2\xCB\xCD: \xB9\xD8";  // 波形发送: 关
inline constexpr const char kLogStatus[] = "\xD7\xB4\xCC\xAC: \xD0\xF2\xC1\xD0\xBA\xC5 ";  // 状态: 序列号
inline constexpr const char kLogFirmware[] = " \xB9\xCC\xBC\xFE ";                         // 固件
inline constexpr const char kFormatUnknown[] = "\xCE\xB4\xD6\xAA\xB8\xF1\xCA\xBD";         // 未知格式
inline constexpr const char kTestFileTitle[] =
    "\xB5\xE7\xCA\xD3\xBB\xFA\xD2\xA3\xBF\xD8\xC6\xF7\xB2\xE2\xCA\xD4";  // 电视机遥控器测试
}  // namespace gbk

// Field offsets of a captured-code record.
inline constexpr size_t kCodeCarrierOffset = 12;
inline constexpr size_t kCodeAmplitudeOffset = 14;
inline constexpr size_t kCodeFormatOffset = 16;
inline constexpr size_t kCodeFormatWidth = 51;
inline constexpr size_t kCodeFullCodeOffset = 67;
inline constexpr uint16_t kCarrierNotMeasured = 0xFFFF;

struct CapturedCode {
  std::string format;      // GBK, at most 50 bytes
  std::string fullCode;    // GBK
  uint16_t carrier = 0;    // 10 Hz units; kCarrierNotMeasured when not measured
  uint16_t amplitude = 0;  // mV
  uint32_t sequence = 0;   // the instrument's own count of captures
  uint32_t tick = 0;       // when it was captured
  uint16_t bits = 0;       // length of the decoded frame
};

// The payload of a captured-code message: 12 bytes of the instrument's own (sequence,
// tick, frame bits, 2 reserved), carrier, amplitude, the format in a 51-byte field (cut
// to 50 bytes), then the full code with its terminating zero.
std::vector<uint8_t> EncodeCodeRecord(const CapturedCode& code);

// A capture of a remote control as the instrument would decode it: one of NEC, NEC
// extended, RC5, RC6, Sony SIRC 12/15/20, Samsung, Panasonic (Kaseikyo), JVC, Sharp, or
// now and then an unknown format, with the format's carrier (jittered, sometimes not
// measured) and a plausible amplitude.
CapturedCode RandomCapture(SimRandom& random);

// An unsolicited log line (GBK, Chinese or ASCII).
std::string RandomLogLine(SimRandom& random);

// 5000 little-endian 16-bit samples (12-bit values): a carrier of `carrier` (10 Hz units)
// sampled at 1 MHz, keyed in marks and spaces like a remote's bits, with a little noise.
std::vector<uint8_t> MakeWaveform(SimRandom& random, uint16_t carrier);

// The test file the instrument holds from the factory: a television remote's test with a
// dozen keys.
std::vector<uint8_t> FactoryTestFile();

// The firmware in the instrument's flash from the factory: a kFlashSize image whose end
// is returned in `end` (length and checksum words filled in as an update leaves them).
std::vector<uint8_t> FactoryFirmware(uint32_t& end);

// A believable identity (the checksum word is left 0).
StatusRecord FactoryIdentity();

}  // namespace zi516::sim
