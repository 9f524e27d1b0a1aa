// RCF reading on arbitrary bytes: it must end, stay inside the image, and whatever it
// reads must write and read back to the same values and the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/gbk.h"
#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "fuzz_check.h"

namespace {

bool SameCarriedValues(const zi516::TestFileImage& a, const zi516::TestFileImage& b) {
  if (a.Text10() != b.Text10() || a.Byte12() != b.Byte12() || a.Long13() != b.Long13() ||
      a.Word14() != b.Word14() || a.ItemCount() != b.ItemCount())
    return false;
  for (size_t i = 0; i < a.ItemCount(); ++i) {
    if (a.Byte0(i) != b.Byte0(i) || a.Byte1(i) != b.Byte1(i) || a.Byte2(i) != b.Byte2(i) ||
        a.Long3(i) != b.Long3(i) || a.Long4(i) != b.Long4(i) || a.Text5(i) != b.Text5(i))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zi516;
  MemoryStream in(std::vector<uint8_t>(data, data + size));
  TestFileImage image;
  if (ReadRcf(in, image) != RcfResult::Ok) return 0;
  Check(image.ItemCount() <= kTestFileMaxItems);
  Check(image.Text10().size() < kText10Capacity);

  MemoryStream out;
  Check(WriteRcf(out, image) == RcfResult::Ok);
  Check(out.Seek(0));
  TestFileImage back;
  Check(ReadRcf(out, back) == RcfResult::Ok);
  Check(SameCarriedValues(image, back));
  MemoryStream again;
  Check(WriteRcf(again, back) == RcfResult::Ok);
  Check(again.Data() == out.Data());

  // The texts go through the GBK decoding that dump uses.
  if (auto utf8 = GbkToUtf8(image.Text10())) Check(Utf8ToGbk(*utf8).has_value());
  for (size_t i = 0; i < image.ItemCount(); ++i) (void)GbkToUtf8(image.Text5(i));
  return 0;
}
