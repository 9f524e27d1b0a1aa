#pragma once
// Ctrl+C and termination for commands that run until stopped: the first signal only asks
// the command to end, so it can leave the instrument as it found it.
namespace zi516::cli {

// Makes SIGINT and SIGTERM set the stop request instead of ending the process.
void InstallStopHandlers();
// True once a stop was requested.
bool StopRequested();

}  // namespace zi516::cli
