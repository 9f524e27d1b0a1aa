#include "core/device/carrier_measurement.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zi516 {

namespace {

uint16_t Percentile(std::vector<uint16_t>& values, double fraction) {
  const auto at =
      values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Accepted cycles lie within this factor of the median cycle.
constexpr double kCycleTolerance = 1.5;

}  // namespace

CarrierMeasurement MeasureCarrier(std::span<const uint16_t> samples) {
  CarrierMeasurement m;
  if (samples.size() < 4) return m;
  std::vector<uint16_t> sorted(samples.begin(), samples.end());
  m.low = Percentile(sorted, 0.005);
  m.high = Percentile(sorted, 0.995);
  const int swing = m.high - m.low;
  if (swing < kMinCarrierSwing) return m;
  const double mid = (m.low + m.high) / 2.0;
  const double upper = mid + swing / 10.0;
  const double lower = mid - swing / 10.0;

  // Edges in time order, alternating; `rising[k]` tells the kind of edge k.
  std::vector<double> edges;
  std::vector<bool> rising;
  std::optional<bool> high;         // the trigger's state, unknown until a threshold is passed
  double lastUp = 0, lastDown = 0;  // the latest mid-level crossings in each direction
  for (size_t i = 0; i < samples.size(); ++i) {
    const double x = samples[i];
    if (i > 0) {
      const double prev = samples[i - 1];
      if (prev < mid && x >= mid) lastUp = double(i - 1) + (mid - prev) / (x - prev);
      if (prev >= mid && x < mid) lastDown = double(i - 1) + (prev - mid) / (prev - x);
    }
    if (x >= upper && high != true) {
      if (high.has_value()) {
        edges.push_back(lastUp);
        rising.push_back(true);
      }
      high = true;
    } else if (x <= lower && high != false) {
      if (high.has_value()) {
        edges.push_back(lastDown);
        rising.push_back(false);
      }
      high = false;
    }
  }

  // Cycles: rising edge to rising edge, with the falling edge between them.
  struct Cycle {
    double length, highTime;
  };
  std::vector<Cycle> cycles;
  for (size_t k = 0; k + 2 < edges.size(); ++k) {
    if (rising[k]) cycles.push_back({edges[k + 2] - edges[k], edges[k + 1] - edges[k]});
  }
  if (cycles.size() < size_t(kMinCarrierCycles)) return m;
  std::vector<double> lengths;
  for (const Cycle& c : cycles) lengths.push_back(c.length);
  const auto median = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
  std::nth_element(lengths.begin(), median, lengths.end());
  const double typical = *median;

  // The first and last cycle of a burst may start or end where the burst was keyed on or
  // off rather than at a crossing of the carrier itself (also at the ends of the record,
  // which may begin or end in a gap): only the cycles between two good ones count.
  std::vector<bool> good(cycles.size());
  for (size_t k = 0; k < cycles.size(); ++k)
    good[k] = cycles[k].length <= typical * kCycleTolerance && cycles[k].length * kCycleTolerance >= typical;
  double total = 0, highTotal = 0;
  bool inBurst = false;
  for (size_t k = 0; k < cycles.size(); ++k) {
    const bool counted = good[k] && k > 0 && good[k - 1] && k + 1 < cycles.size() && good[k + 1];
    if (counted) {
      total += cycles[k].length;
      highTotal += cycles[k].highTime;
      ++m.cycles;
      if (!inBurst) ++m.bursts;
    }
    inBurst = counted;
  }
  if (m.cycles < kMinCarrierCycles || total <= 0) return m;
  m.periodSamples = total / m.cycles;
  m.dutyCycle = highTotal / total;
  m.valid = true;
  return m;
}

}  // namespace zi516
