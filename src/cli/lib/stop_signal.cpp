/*
 * SIGINT and SIGTERM only set a flag, read by StopRequested; the process runs on until the command
 * ends.
 */
#include "cli/lib/stop_signal.h"

#include <csignal>

namespace zi516::cli {
namespace {

volatile std::sig_atomic_t gStop = 0;

extern "C" void OnStopSignal(int) { gStop = 1; }

}  // namespace

void InstallStopHandlers() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return gStop != 0; }

}  // namespace zi516::cli
