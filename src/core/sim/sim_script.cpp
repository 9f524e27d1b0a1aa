/*
 * Turns a CSV script into the list of CapturedCode values that the simulated instrument plays
 * back. ParseCodeScript finds columns by header name, then converts each later record. Texts
 * become GBK, with checks on zero bytes and format length. Carrier and amplitude go through
 * ParseScaled into 16-bit fixed-point units, with defaults when missing. Any bad record stops the
 * whole parse, with a message naming that record. LoadCodeScript only reads the file and hands its
 * bytes to ParseCodeScript.
 */
#include "core/sim/sim_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/base/command_line.h"
#include "core/base/csv.h"
#include "core/base/gbk.h"
#include "core/io/stream.h"

namespace zi516::sim {
namespace {

constexpr uint16_t kDefaultCarrier = 3800;    // 38.00 kHz
constexpr uint16_t kDefaultAmplitude = 2000;  // 2.00 V
// The format field's width less one byte, leaving room for the zero that ends the instrument's
// texts.
constexpr size_t kMaxFormatBytes = kCodeFormatWidth - 1;

// `text` in hundredths (kHz) or thousandths (V) of its unit, within 16 bits.
bool ParseScaled(const std::string& text, double scale, uint16_t max, uint16_t& value) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars accepts a valid prefix, so ptr must reach the end. Empty text, infinities, NaN and
  // negative values are refused as well.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0) return false;
  // Rounded to the nearest unit: "38.1234" at scale 100 is 3812.34, stored as 3812.
  const double scaled = std::round(v * scale);
  if (scaled > max) return false;
  value = static_cast<uint16_t>(scaled);
  return true;
}

}  // namespace

std::optional<std::vector<CapturedCode>> ParseCodeScript(std::string_view text, std::string& error) {
  const auto records = ParseCsv(text, error);
  if (!records) return std::nullopt;
  if (records->empty()) {
    error = "line 1: no header row";
    return std::nullopt;
  }
  const auto& header = records->front();
  const int format = CsvColumn(header, "format");
  const int fullCode = CsvColumn(header, "full_code");
  const int carrier = CsvColumn(header, "carrier_khz");
  const int amplitude = CsvColumn(header, "amplitude_v");
  if (format < 0 || fullCode < 0) {
    error = "line 1: the header names no format or no full_code column";
    return std::nullopt;
  }
  std::vector<CapturedCode> codes;
  for (size_t r = 1; r < records->size(); ++r) {
    const auto& row = (*records)[r];
    // Records, not lines: a quoted field may span lines, but scripts rarely have any.
    const std::string where = "record " + std::to_string(r + 1) + ": ";
    auto field = [&](int column) {
      // A short row and an absent column (index -1) both give empty text.
      return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::string();
    };
    CapturedCode code;
    const auto formatGbk = Utf8ToGbk(field(format));
    const auto fullGbk = Utf8ToGbk(field(fullCode));
    if (!formatGbk || !fullGbk) {
      error = where + "a text is not UTF-8 that GBK can represent";
      return std::nullopt;
    }
    // The instrument's texts end at a zero byte: one inside would cut what it sends.
    if (formatGbk->find('\0') != std::string::npos || fullGbk->find('\0') != std::string::npos) {
      error = where + "a text holds a zero character";
      return std::nullopt;
    }
    // Measured after conversion, so the limit is in GBK bytes, where a Chinese character takes
    // two.
    if (formatGbk->size() > kMaxFormatBytes) {
      error = where + "the format is longer than 50 bytes";
      return std::nullopt;
    }
    code.format = *formatGbk;
    code.fullCode = *fullGbk;
    code.carrier = kDefaultCarrier;
    // An absent column keeps 38.00 kHz; a present but empty cell means not measured.
    if (carrier >= 0) {
      const std::string c = field(carrier);
      if (c.empty()) {
        code.carrier = kCarrierNotMeasured;
      } else if (!ParseScaled(c, 100, kCarrierNotMeasured - 1, code.carrier)) {
        error = where + "carrier_khz '" + c + "' is not a number from 0 to 655.34";
        return std::nullopt;
      }
    }
    code.amplitude = kDefaultAmplitude;
    // An absent column and an empty cell both keep the default, since field returns empty text for
    // either.
    if (const std::string a = field(amplitude); !a.empty() && !ParseScaled(a, 1000, 0xFFFF, code.amplitude)) {
      error = where + "amplitude_v '" + a + "' is not a number from 0 to 65.535";
      return std::nullopt;
    }
    codes.push_back(std::move(code));
  }
  return codes;
}

std::string SimScriptPath() { return EnvironmentUtf8("ZI516_SIM_CODES"); }

std::optional<std::vector<CapturedCode>> LoadCodeScript(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    error = "cannot read the file";
    return std::nullopt;
  }
  // The view borrows bytes, which lives until ParseCodeScript returns.
  return ParseCodeScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace zi516::sim
