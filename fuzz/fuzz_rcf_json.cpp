// The JSON a user hands to `zi516-cli rcf make`: any bytes must give an image or a message,
// and an image must come back from its own JSON form (`rcf dump`) byte for byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cli/lib/rcf_json.h"
#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  std::string error;
  const auto image = cli::TestFileFromJson({data, size}, error);
  if (!image) {
    Check(!error.empty() && IsUtf8(error));
    return 0;
  }
  Check(image->ItemCount() <= kTestFileMaxItems);
  std::string badField;
  const auto json = cli::TestFileToJson(*image, badField);
  Check(json.has_value());
  const auto back =
      cli::TestFileFromJson({reinterpret_cast<const uint8_t*>(json->data()), json->size()}, error);
  Check(back.has_value());
  Check(std::equal(image->bytes().begin(), image->bytes().end(), back->bytes().begin(), back->bytes().end()));
  MemoryStream rcf;
  Check(WriteRcf(rcf, *image) == RcfResult::Ok);
  return 0;
}
