#pragma once
// LZHUF expansion from stream to stream: LZSS over a 4096-byte ring whose literals and
// match lengths carry adaptive Huffman codes and whose match positions carry a fixed
// code for their upper six bits.
//
// Stream layout: 10 bytes not interpreted, the expanded size as u32 little-endian, then
// the code bits, most significant bit of each byte first. There is no end marker;
// decoding stops once the declared number of bytes has been produced, and input that
// runs out early reads as zero bits (unless the decoder is told to stop there).
#include <cstdint>
#include <memory>

#include "core/io/stream.h"

namespace zi516 {

// Progress of one expansion; a progress bar of the program adapts to it.
class LzhufProgress {
 public:
  virtual ~LzhufProgress() = default;
  virtual void SetMaximum(uint32_t maximum) = 0;
  virtual void SetPosition(uint32_t position) = 0;
};

// The context of one expansion, owned by the caller. All working state of a decode lives
// in the call itself, so contexts on different threads may decode at the same time.
struct LzhufDecoder {
  std::unique_ptr<Stream> Source;  // compressed input, read from its current position
  std::unique_ptr<Stream> Sink;    // expanded output, written at its current position
  float Ratio = 1.0f;              // total size of Source / ExpandedSize; 1.0 when empty
  uint32_t ExpandedSize = 0;       // the stream's size field, set after decoding
  bool WriteFailed = false;        // a byte was not stored in Sink
  // Off by default, so that a stream whose input ends early still yields its declared
  // size. When set, decoding stops with false at the first byte Sink refuses, and as soon
  // as the code needs bits past the end of Source (SourceEndedEarly then set): a tool that
  // expands a stream of unknown origin fails at once instead of producing up to 4 GiB.
  bool FailFast = false;
  bool SourceEndedEarly = false;  // FailFast stopped because Source held too few code bits
  // Optional and not owned: its maximum is set to the expanded size and its position
  // follows the output (whenever another 1024 bytes are passed, and once at the end).
  LzhufProgress* ProgressBar = nullptr;
};

// Resets `context`: no streams, Ratio 1.0, ExpandedSize 0, WriteFailed, FailFast and
// SourceEndedEarly clear, no progress. Streams still held are destroyed.
void LzhufInit(LzhufDecoder& context);

// Expands Source into Sink. Returns true when every byte was stored in Sink, including
// when the declared size is 0 (Ratio 1.0, nothing written) and when the input ends early
// (the rest of the declared size is decoded from zero bits). Returns false when Sink
// refused a byte (WriteFailed set; the whole stream is still processed unless FailFast is
// set), when FailFast is set and the code runs past the end of Source (SourceEndedEarly
// set; Sink then holds the bytes decoded before that step), when Source or Sink is missing, or when
// Source holds fewer than the 14 header bytes (nothing written, ExpandedSize 0, Ratio
// 1.0). A damaged stream is not detected: it yields wrong data of exactly the declared
// size (a final match that would run past it is cut there).
bool LzhufDecode(LzhufDecoder& context);

// Destroys Source and Sink, each if present, and leaves both empty.
void LzhufRelease(LzhufDecoder& context);

}  // namespace zi516
