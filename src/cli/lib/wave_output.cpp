/*
 * Decodes waveform payloads and formats each one as a CSV or JSON-lines row.
 */
#include "cli/lib/wave_output.h"

#include <nlohmann/json.hpp>

#include "core/base/csv.h"

namespace zi516::cli {

std::vector<uint16_t> WaveSamples(std::span<const uint8_t> payload) {
  std::vector<uint16_t> samples(payload.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint16_t>(payload[2 * i] | (payload[2 * i + 1] << 8));
  return samples;
}

std::string WaveHeader(bool jsonl, size_t count) {
  if (jsonl) return {};
  std::string line = "time";
  for (size_t i = 0; i < count; ++i) line += ",s" + std::to_string(i);
  return line;
}

std::string WaveLine(bool jsonl, const std::vector<uint16_t>& samples, std::string_view time) {
  std::string line =
      jsonl ? "{\"time\":" + nlohmann::json(std::string(time)).dump() + ",\"samples\":[" : CsvField(time);
  for (size_t i = 0; i < samples.size(); ++i) {
    // CSV puts a comma before every sample, after the time; JSON puts one only between samples.
    if (jsonl ? i > 0 : true) line += ',';
    line += std::to_string(samples[i]);
  }
  if (jsonl) line += "]}";
  return line;
}

}  // namespace zi516::cli
