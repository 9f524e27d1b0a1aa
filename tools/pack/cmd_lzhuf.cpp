// zi516-pack compress IN OUT / expand IN OUT: make and check LZHUF streams.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/stream.h"
#include "lzhuf_encoder.h"
#include "pack.h"

namespace zi516::pack {
namespace {

int Compress(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: zi516-pack compress IN OUT\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!ReadWholeFile(args[0], data)) {
    std::fprintf(stderr, "zi516-pack compress: cannot read '%s'\n", args[0].c_str());
    return 1;
  }
  if (data.size() > UINT32_MAX) {
    std::fprintf(stderr, "zi516-pack compress: '%s' is too large (4 GiB or more)\n", args[0].c_str());
    return 1;
  }
  const std::vector<uint8_t> packed = LzhufCompress(data);
  if (!WriteWholeFile(args[1], packed)) {
    std::fprintf(stderr, "zi516-pack compress: cannot write '%s'\n", args[1].c_str());
    return 1;
  }
  return 0;
}

int Expand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: zi516-pack expand IN OUT\n");
    return 2;
  }
  LzhufDecoder d;
  LzhufInit(d);
  d.Source = FileStream::Open(args[0], FileStream::Mode::Read);
  if (!d.Source) {
    std::fprintf(stderr, "zi516-pack expand: cannot read '%s'\n", args[0].c_str());
    return 1;
  }
  auto sink = std::make_unique<MemoryStream>();
  MemoryStream* out = sink.get();
  d.Sink = std::move(sink);
  const bool ok = LzhufDecode(d);
  if (!ok) {
    std::fprintf(stderr, "zi516-pack expand: '%s' is not an LZHUF stream or cannot be expanded\n",
                 args[0].c_str());
    LzhufRelease(d);
    return 1;
  }
  std::vector<uint8_t> data = std::move(out->Data());
  LzhufRelease(d);
  if (!WriteWholeFile(args[1], data)) {
    std::fprintf(stderr, "zi516-pack expand: cannot write '%s'\n", args[1].c_str());
    return 1;
  }
  return 0;
}

const PackRegistration kCompress{
    {"compress", "compress IN OUT    LZHUF-compress IN into OUT (10-byte leading block, size, code)",
     Compress}};
const PackRegistration kExpand{{"expand", "expand IN OUT      expand the LZHUF stream IN into OUT", Expand}};

}  // namespace
}  // namespace zi516::pack
