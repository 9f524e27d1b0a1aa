// zi516-pack compress IN OUT / expand IN OUT: make and check LZHUF streams.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/firmware/lzhuf.h"
#include "core/io/atomic_file.h"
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

// Streams the output to a temporary file beside OUT, renamed to OUT once complete: a
// stream that cannot be expanded leaves no OUT behind (nor changes an existing one).
int Expand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: zi516-pack expand IN OUT\n");
    return 2;
  }
  const std::string& in = args[0];
  const std::string& out = args[1];
  LzhufDecoder d;
  LzhufInit(d);
  // A stream of unknown origin may declare up to 4 GiB that its data does not hold.
  d.FailFast = true;
  d.Source = FileStream::Open(in, FileStream::Mode::Read);
  if (!d.Source) {
    std::fprintf(stderr, "zi516-pack expand: cannot read '%s'\n", in.c_str());
    return 1;
  }
  auto sink = AtomicFileStream::Create(out);
  if (!sink) {
    std::fprintf(stderr, "zi516-pack expand: cannot write '%s'\n", out.c_str());
    return 1;
  }
  AtomicFileStream* file = sink.get();
  d.Sink = std::move(sink);
  const bool decoded = LzhufDecode(d);
  const bool ok = decoded && file->Commit();
  if (!ok) {
    if (decoded) {
      std::fprintf(stderr, "zi516-pack expand: cannot write '%s'\n", out.c_str());
    } else if (d.Source->Failed()) {
      std::fprintf(stderr, "zi516-pack expand: cannot read '%s'\n", in.c_str());
    } else if (d.SourceEndedEarly) {
      std::fprintf(stderr, "zi516-pack expand: '%s' declares %u bytes, more than its data holds\n",
                   in.c_str(), static_cast<unsigned>(d.ExpandedSize));
    } else if (d.WriteFailed) {
      std::fprintf(stderr, "zi516-pack expand: cannot write '%s'\n", out.c_str());
    } else {
      // The decoder's only other failure: fewer bytes than the header.
      std::fprintf(stderr,
                   "zi516-pack expand: '%s' is not an LZHUF stream: shorter than its 14-byte header\n",
                   in.c_str());
    }
  }
  LzhufRelease(d);  // removes the temporary file unless it became OUT
  return ok ? 0 : 1;
}

const PackRegistration kCompress{
    {"compress", "compress IN OUT    LZHUF-compress IN into OUT (10-byte leading block, size, code)",
     Compress}};
const PackRegistration kExpand{{"expand", "expand IN OUT      expand the LZHUF stream IN into OUT", Expand}};

}  // namespace
}  // namespace zi516::pack
