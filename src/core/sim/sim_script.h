#pragma once
// A scripted simulated instrument: instead of random captures it plays the codes of a file
// in order, so a check against the instrument can be repeated. The file is CSV with a
// header row naming its columns: `format` and `full_code` (UTF-8), and optionally
// `carrier_khz` (empty: not measured; absent: 38.00) and `amplitude_v` (absent or empty:
// 2.00). Other columns are ignored, so what `zi516-cli monitor --format csv` printed plays
// back as it is.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sim/sim_content.h"

namespace zi516::sim {

// The codes of a script's text; nullopt with `error` ("line N: ..." or "record N: ...") when the header lacks
// `format` or `full_code`, a text cannot be written in GBK or holds a zero character (or
// the format is longer than 50 bytes), or a number is not a number in range.
std::optional<std::vector<CapturedCode>> ParseCodeScript(std::string_view text, std::string& error);

// The path in $ZI516_SIM_CODES, empty when it is not set.
std::string SimScriptPath();

// The codes of the script file at `path`; nullopt with `error` when it cannot be read or
// parsed.
std::optional<std::vector<CapturedCode>> LoadCodeScript(const std::string& path, std::string& error);

}  // namespace zi516::sim
