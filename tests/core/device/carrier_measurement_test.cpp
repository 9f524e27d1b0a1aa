#include "core/device/carrier_measurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/base/bytes.h"
#include "core/sim/sim_content.h"

namespace zi516 {
namespace {

// A synthetic carrier: `period` samples per cycle (fractional periods allowed), high for
// `duty` of each, keyed in bursts of `burst` samples separated by `gap` idle samples (gap 0:
// a continuous carrier), with uniform noise of ±`noise` and clipped to 0 … 4095.
struct Wave {
  size_t length = 5000;
  double period = 26.3;
  double duty = 0.5;
  bool sine = false;  // a sine (duty ignored) instead of a square wave
  int low = 200, high = 3800;
  double phase = 0.3;  // of a cycle
  size_t burst = 560, gap = 0;
  int idle = 200;
  int noise = 0;
  std::vector<size_t> spikes;  // samples set to full scale

  std::vector<uint16_t> Samples() const {
    std::vector<uint16_t> out(length);
    uint32_t lcg = 12345;
    for (size_t i = 0; i < length; ++i) {
      const bool idling = gap > 0 && i % (burst + gap) >= burst;
      double v = idle;
      if (!idling) {
        const double cycle = i / period + phase;
        const double frac = cycle - std::floor(cycle);
        v = sine ? (low + high) / 2.0 + (high - low) / 2.0 * std::sin(2 * std::numbers::pi * cycle)
                 : (frac < duty ? high : low);
      }
      lcg = lcg * 1664525u + 1013904223u;
      if (noise > 0) v += int(lcg >> 8) % (2 * noise + 1) - noise;
      out[i] = uint16_t(std::clamp(std::lround(v), 0L, 4095L));
    }
    for (size_t s : spikes) out[s] = 4095;
    return out;
  }
};

TEST(CarrierMeasurement, FindsThePeriodAndDutyOfKnownCarriers) {
  const auto make = [](auto change) {
    Wave w;
    change(w);
    return w;
  };
  const struct {
    const char* name;
    Wave wave;
    double period, duty;
    double periodTolerance, dutyTolerance;
  } cases[] = {
      {"continuous square, half duty", make([](Wave&) {}), 26.3, 0.5, 0.02, 0.01},
      {"square, a third high, in bursts", make([](Wave& w) { w.duty = 1 / 3.0, w.gap = 560; }), 26.3, 1 / 3.0,
       0.02, 0.01},
      {"56 kHz at 1 MHz, 25 % duty", make([](Wave& w) { w.period = 1e6 / 56000, w.duty = 0.25; }),
       1e6 / 56000, 0.25, 0.02, 0.01},
      {"sine", make([](Wave& w) { w.sine = true, w.period = 25; }), 25, 0.5, 0.02, 0.01},
      {"sine in bursts and long gaps, idle low",
       make([](Wave& w) { w.sine = true, w.gap = 1690, w.idle = 200, w.period = 1e6 / 36000; }), 1e6 / 36000,
       0.5, 0.05, 0.02},
      {"idle high, bursts pulling low", make([](Wave& w) { w.gap = 560, w.idle = 3800, w.duty = 0.6; }), 26.3,
       0.6, 0.02, 0.01},
      {"noisy sine (±300 of a 3600 swing)", make([](Wave& w) { w.sine = true, w.noise = 300; }), 26.3, 0.5,
       0.3, 0.05},
      {"noisy square in bursts (±400)", make([](Wave& w) { w.noise = 400, w.gap = 560, w.duty = 0.3; }), 26.3,
       0.3, 0.1, 0.02},
      {"clipped at both ends (sine twice the full scale)",
       make([](Wave& w) { w.sine = true, w.low = -2000, w.high = 6100; }), 26.3, 0.5, 0.05, 0.01},
      {"clipped square at the rails", make([](Wave& w) { w.low = 0, w.high = 4095, w.duty = 0.4; }), 26.3,
       0.4, 0.02, 0.01},
      {"lone full-scale spikes", make([](Wave& w) {
         w.high = 2500, w.spikes = {100, 2000, 4000};
       }),
       26.3, 0.5, 0.05, 0.02},
      // The first and last cycle are left out; two whole ones between them are enough, at
      // the resolution of a square wave's edges: half a sample each.
      {"four cycles are enough", make([](Wave& w) { w.length = 112, w.phase = 0.9; }), 26.3, 0.5, 0.5, 0.03},
  };
  for (const auto& c : cases) {
    const CarrierMeasurement m = MeasureCarrier(c.wave.Samples());
    ASSERT_TRUE(m.valid) << c.name;
    EXPECT_NEAR(m.periodSamples, c.period, c.periodTolerance) << c.name;
    EXPECT_NEAR(m.dutyCycle, c.duty, c.dutyTolerance) << c.name;
    EXPECT_GE(m.cycles, kMinCarrierCycles) << c.name;
  }
}

TEST(CarrierMeasurement, CountsTheBurstsItAveragedOver) {
  Wave w;
  w.gap = 560;  // 5000 / 1120: bursts start at 0, 1120, 2240, 3360 and 4480
  const CarrierMeasurement m = MeasureCarrier(w.Samples());
  ASSERT_TRUE(m.valid);
  EXPECT_EQ(m.bursts, 5);
  // About 21 cycles in each full burst; those across a gap are left out.
  EXPECT_GT(m.cycles, 4 * 19);
  EXPECT_LT(m.cycles, 5000 / 26);
}

TEST(CarrierMeasurement, NoCarrierWithoutTwoCleanCycles) {
  const auto flat = [](uint16_t v, size_t n) { return std::vector<uint16_t>(n, v); };
  std::vector<uint16_t> step = flat(200, 5000);
  std::fill(step.begin() + 2500, step.end(), 3800);
  std::vector<uint16_t> pulse = flat(200, 5000);
  std::fill(pulse.begin() + 1000, pulse.begin() + 1010, 3800);
  Wave noiseOnly;
  noiseOnly.low = noiseOnly.high = 2048;
  noiseOnly.noise = 20;  // the simulated instrument's noise on an idle line
  Wave threeCycles;      // only one of them between two others
  threeCycles.length = 86, threeCycles.phase = 0.9;
  Wave small;
  small.low = 2000, small.high = 2150;  // a swing below the minimum
  const struct {
    const char* name;
    std::vector<uint16_t> samples;
  } cases[] = {
      {"no samples", {}},
      {"too few samples", {200, 3800, 200}},
      {"flat line", flat(2048, 5000)},
      {"flat at zero", flat(0, 5000)},
      {"noise on a flat line", noiseOnly.Samples()},
      {"a single edge", step},
      {"a single pulse", pulse},
      {"three cycles only", threeCycles.Samples()},
      {"swing below the minimum", small.Samples()},
  };
  for (const auto& c : cases) {
    const CarrierMeasurement m = MeasureCarrier(c.samples);
    EXPECT_FALSE(m.valid) << c.name;
    EXPECT_EQ(m.periodSamples, 0) << c.name;
  }
}

TEST(CarrierMeasurement, MeasuresTheSimulatedInstrumentsCarrier) {
  // The simulated instrument draws its carrier (10 Hz units) as if sampled at 1 MHz.
  for (uint16_t carrier : {3600, 3800, 4000, 5600}) {
    sim::SimRandom random(carrier);
    const std::vector<uint8_t> bytes = sim::MakeWaveform(random, carrier);
    std::vector<uint16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = read_u16le(bytes, 2 * i).value_or(0);
    const CarrierMeasurement m = MeasureCarrier(samples);
    ASSERT_TRUE(m.valid) << carrier;
    EXPECT_NEAR(1e6 / m.periodSamples, carrier * 10.0, carrier * 10.0 * 0.001) << carrier;
    EXPECT_NEAR(m.dutyCycle, 0.5, 0.05) << carrier;
    EXPECT_GE(m.bursts, 3) << carrier;
  }
}

}  // namespace
}  // namespace zi516
