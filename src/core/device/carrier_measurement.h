#pragma once
// The carrier seen in a sampled waveform: its period and duty cycle, measured from the
// samples alone. The instrument does not say at what rate it samples, so the measurement
// is in samples; the caller turns it into time with the rate it assumes.
#include <cstdint>
#include <span>

namespace zi516 {

struct CarrierMeasurement {
  bool valid = false;        // false: no carrier (too few samples, a flat line, one edge)
  double periodSamples = 0;  // mean carrier period, in samples
  double dutyCycle = 0;      // high time / period, 0 … 1
  int cycles = 0;            // complete carrier cycles averaged
  int bursts = 0;            // runs of carrier between gaps that held those cycles
  uint16_t low = 0;          // the levels the threshold lies between (0.5th and 99.5th
  uint16_t high = 0;         // percentile, so a lone spike does not move it)
};

// At least this much between the low and the high level (of 4095 full scale), so that
// the noise on a flat line is not taken for a carrier.
inline constexpr int kMinCarrierSwing = 200;
// At least this many complete cycles make a measurement.
inline constexpr int kMinCarrierCycles = 2;

// Measures the carrier in `samples`. Edges are the crossings of the mid-level between
// `low` and `high`, with a hysteresis of a tenth of the swing on either side, each placed
// where the signal crossed the mid-level (interpolated between samples). A cycle runs from
// one rising edge to the next. Cycles much longer or shorter than the median (the gaps
// between the bursts of a remote's marks) are left out, and so are their neighbours and
// the first and last cycle of the record (keyed on or off, they may be cut short). The
// rest are averaged: period = their total length / their count, duty = the high time
// within them / their total length. Not valid when fewer than kMinCarrierCycles cycles
// are left or the swing is below kMinCarrierSwing.
CarrierMeasurement MeasureCarrier(std::span<const uint16_t> samples);

}  // namespace zi516
