// zi516-hidraw-bed: runs a command beside an emulated instrument on a hidraw node (see
// hidraw_testbed.h), for end-to-end tests of zi516-cli and the program on the hidraw path.
//
//   zi516-hidraw-bed [--keyboard] [--open-to-all [--grant-access-after MS]] [--codes-every MS]
//                    [--unplug-after MS [--replug-after MS]] -- COMMAND [ARGS...]
//
// The instrument is plugged in before COMMAND starts. --keyboard adds an unrelated HID
// device; --open-to-all lets every user read the emulated sysfs and reach its sockets (the
// node itself stays root's, for commands run as another user) and --grant-access-after gives every user
// access to the node MS ms after the start, as an access rule applied by `udevadm trigger` does;
// --codes-every captures a code every MS ms;
// --unplug-after unplugs the instrument MS ms after the start and --replug-after plugs it in again (under a
// new node) MS ms later. Exits with COMMAND's exit status (1 when it could not be run or was killed).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/sim/sim_clock.h"
#include "core/sim/sim_instrument.h"
#include "umockdev/hidraw_testbed.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: zi516-hidraw-bed [--keyboard] [--open-to-all [--grant-access-after MS]] [--codes-every MS] "
      "[--unplug-after MS [--replug-after MS]] -- COMMAND [ARGS...]\n");
  return 2;
}

// Every user may read the bed's sysfs and reach its ioctl sockets; the pty behind each
// node lies outside it and keeps its owner's rights.
void OpenToAll(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::permissions(root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_symlink()) continue;
    auto add = fs::perms::others_read | fs::perms::others_exec;
    if (e.is_socket()) add |= fs::perms::others_write;
    fs::permissions(e.path(), add, fs::perm_options::add);
  }
}

// Every user may read and write the node: the pty behind it (the node in the bed is a link
// to it) gets mode 0666.
void GrantAccess(const std::string& node) {
  const char* root = std::getenv("UMOCKDEV_DIR");
  std::error_code error;
  if (root) std::filesystem::permissions(std::string(root) + node, std::filesystem::perms(0666), error);
  if (!root || error)
    std::fprintf(stderr, "zi516-hidraw-bed: cannot open %s to all: %s\n", node.c_str(),
                 error.message().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  zi516::testbed::ReexecUnderPreload(argv);
  bool keyboard = false, openToAll = false;
  int codesEvery = 0, unplugAfter = 0, replugAfter = 0, grantAfter = 0;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string a = argv[i];
    int* value = a == "--codes-every"          ? &codesEvery
                 : a == "--unplug-after"       ? &unplugAfter
                 : a == "--replug-after"       ? &replugAfter
                 : a == "--grant-access-after" ? &grantAfter
                                               : nullptr;
    if (a == "--keyboard") {
      keyboard = true;
    } else if (a == "--open-to-all") {
      openToAll = true;
    } else if (value && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      *value = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (i + 1 >= argc || (replugAfter && !unplugAfter) || (grantAfter && !openToAll)) return Usage();
  char** command = argv + i + 1;

  zi516::sim::SimInstrument instrument(std::make_shared<zi516::sim::SteadySimClock>());
  zi516::testbed::HidrawTestbed bed(instrument);
  if (keyboard) bed.AddKeyboard();
  std::string node = bed.Plug();
  if (const char* root = std::getenv("UMOCKDEV_DIR"); openToAll && root) OpenToAll(root);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("zi516-hidraw-bed: fork");
    return 1;
  }
  if (child == 0) {
    execvp(command[0], command);
    std::fprintf(stderr, "zi516-hidraw-bed: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }

  // The bench: codes, unplug and replug on their schedule until the command ends.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread bench([&] {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nextCode = start + std::chrono::milliseconds(codesEvery);
    const auto unplugAt = start + std::chrono::milliseconds(unplugAfter);
    const auto replugAt = unplugAt + std::chrono::milliseconds(replugAfter);
    const auto grantAt = start + std::chrono::milliseconds(grantAfter);
    bool unplugged = false, replugged = false, granted = false;
    std::unique_lock lock(mutex);
    while (!done) {
      auto wake = start + std::chrono::hours(1);
      if (codesEvery) wake = std::min(wake, nextCode);
      if (unplugAfter && !unplugged) wake = std::min(wake, unplugAt);
      if (replugAfter && unplugged && !replugged) wake = std::min(wake, replugAt);
      if (grantAfter && !granted) wake = std::min(wake, grantAt);
      if (ended.wait_until(lock, wake, [&] { return done; })) break;
      const auto now = Clock::now();
      if (grantAfter && !granted && now >= grantAt) {
        GrantAccess(node);
        granted = true;
      }
      if (unplugAfter && !unplugged && now >= unplugAt) {
        bed.Unplug();
        unplugged = true;
      }
      if (replugAfter && unplugged && !replugged && now >= replugAt) {
        node = bed.Plug();
        if (const char* root = std::getenv("UMOCKDEV_DIR"); openToAll && root) OpenToAll(root);
        if (granted) GrantAccess(node);
        replugged = true;
      }
      if (codesEvery && now >= nextCode) {
        instrument.CaptureCode();  // ignored while unplugged
        nextCode += std::chrono::milliseconds(codesEvery);
      }
    }
  });

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  bench.join();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
