# Writes OUTPUT, a source file holding today's date in the compiler's form ("Jun 24 2019",
# a day below 10 as " 5"), and touches it only when the date changed: the program shows the
# date it was built on, and an unchanged day costs no recompilation.
# SOURCE_DATE_EPOCH, when set, fixes the date for reproducible builds.
string(TIMESTAMP year "%Y")
string(TIMESTAMP month "%m")
string(TIMESTAMP day "%d")
set(names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR month_index "${month} - 1")
list(GET names ${month_index} month_name)
string(REGEX REPLACE "^0" " " day "${day}")
set(ZI516_BUILD_DATE "${month_name} ${day} ${year}")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [[
// Generated at build time by cmake/WriteBuildDate.cmake; not in the source tree.
#include "app/shell/build_settings.h"

const char zi516::kBuildDate[] = "@ZI516_BUILD_DATE@";
]] @ONLY)
