#pragma once
#include <string>
#include <string_view>

namespace zi516 {

// Turns the compiler's build date ("Jun 24 2019", a day below 10 written " 5") into the
// status-bar form "2019.06.24". Always returns ten characters. Characters the input lacks
// keep the pattern's defaults of "2011.01.01"; a blank in the day's tens becomes "0"; an
// unknown month leaves "01".
std::string BuildDateText(std::string_view compilerDate);

}  // namespace zi516
