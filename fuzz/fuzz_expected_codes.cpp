// The expected list of a production-line check (`zi516-cli monitor --expect`, the program's
// test station): any text must give a list or a message; every bound must be a number that
// can hold, and a capture of exactly the listed code must not fail on its texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/gbk.h"
#include "core/device/code_check.h"
#include "core/device/code_record.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  std::string error;
  const auto list = ParseExpectedCodes({reinterpret_cast<const char*>(data), size}, error);
  if (!list) {
    Check(!error.empty());
    return 0;
  }
  Check(!list->empty());
  for (const auto& expected : *list) {
    for (const auto& bound : {expected.carrierMinKhz, expected.carrierMaxKhz, expected.minAmplitudeV})
      Check(!bound || std::isfinite(*bound));
    if (expected.carrierMinKhz && expected.carrierMaxKhz)
      Check(*expected.carrierMinKhz <= *expected.carrierMaxKhz);
    const auto format = Utf8ToGbk(expected.format);
    const auto fullCode = Utf8ToGbk(expected.fullCode);
    if (!format || !fullCode || format->find('\0') != std::string::npos ||
        fullCode->find('\0') != std::string::npos)
      continue;
    CodeRecord record;
    record.formatText = *format;
    record.fullCode = *fullCode;
    record.carrier = kCarrierNotMeasured;
    const CodeMismatch why = FindMismatch(expected, record);
    Check(why.kind != CodeMismatch::Kind::kFormat && why.kind != CodeMismatch::Kind::kFullCode);
    Check(MismatchText(why).empty() == !why);
  }
  return 0;
}
