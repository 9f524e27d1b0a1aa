// zi516-cli list: the HID devices attached, and which of them is an instrument.
#include <cstdio>

#include "cli.h"
#include "core/base/named_mutex.h"
#include "core/device/access_hint.h"
#include "core/device/instrument_match.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

const char* LockText(const HidBackend& backend) {
  // Taking the lock is the only portable way to look at it; it is released at once.
  NamedMutex probe(backend.InstrumentLockName());
  switch (probe.state()) {
    case NamedMutex::State::Created:
      return "free";
    case NamedMutex::State::AlreadyExists:
      return "held by another process";
    case NamedMutex::State::Failed:
      break;
  }
  return "lock unavailable";
}

int RunList(const CliContext& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "zi516-cli: list takes no arguments\n");
    return 2;
  }
  auto backend = CreateBackend(ctx.device);
  if (!backend) {
    std::fprintf(stderr, "zi516-cli: no device backend '%s'\n", ctx.device.c_str());
    return 2;
  }
  const auto devices = backend->Enumerate();
  if (devices.empty()) {
    return FailPlain("no HID devices found");
  }
  bool anyInstrument = false;
  for (const auto& d : devices) {
    const bool instrument = MatchInstrument(d);
    anyInstrument = anyInstrument || instrument;
    std::printf("%s\t%04X:%04X\t%u\t%s", d.path.c_str(), d.vendorId, d.productId, d.inputReportLength,
                instrument ? "instrument" : "other HID device");
    // An instrument this user may not open is never read here, so its lock is beside the point.
    if (instrument) std::printf("\t%s", d.accessible ? LockText(*backend) : "no access");
    if (!d.product.empty()) std::printf("\t%s", d.product.c_str());
    std::printf("\n");
  }
  for (const auto& d : devices)
    if (MatchInstrument(d) && !d.accessible)
      std::fprintf(stderr, "zi516-cli: %s\n", NoAccessHint(d.path).c_str());
  return anyInstrument ? 0 : 1;
}

CliRegistration listCommand({
    {"list"},
    "list                  HID devices: path, VID:PID, input report length, instrument or not, lock state\n"
    "                        (\"no access\" for an instrument this user may not open)\n"
    "                        (exit status 1 when no instrument is attached)",
    RunList,
});

}  // namespace
}  // namespace zi516::cli
