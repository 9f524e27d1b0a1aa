// zi516-cli firmware package | check | update: the firmware release carried by the program,
// compared with the instrument's firmware and sent to it as the program sends it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli.h"
#include "cli/lib/firmware_progress.h"
#include "core/base/tick.h"
#include "core/device/instrument_session.h"
#include "core/firmware/default_info_block.h"
#include "core/firmware/firmware_image.h"
#include "core/firmware/package.h"
#include "core/io/file_path.h"
#include "core/sim/backend_factory.h"

namespace zi516::cli {
namespace {

namespace fs = std::filesystem;

// True when the stream is a terminal; update asks its question on standard input only then, and
// tells the progress printer whether standard error is one.
bool IsTerminal(std::FILE* f) {
#ifdef _WIN32
  return _isatty(_fileno(f)) != 0;
#else
  return isatty(fileno(f)) != 0;
#endif
}

// The running tool's own path. On Windows a result that fills the whole buffer may be cut short,
// so it is dropped; any failure gives an empty path, and DefaultProgram's candidates then become
// relative to the current directory.
fs::path OwnExecutable() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? fs::path(std::wstring(buffer, n)) : fs::path();
#else
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
#endif
}

// The program that carries the release: zi516 beside zi516-cli, as installed, or in the
// build tree's app folder.
std::string DefaultProgram() {
#ifdef _WIN32
  const char* name = "zi516.exe";
#else
  const char* name = "zi516";
#endif
  const fs::path dir = OwnExecutable().parent_path();
  std::error_code ec;
  for (const fs::path& candidate : {dir / name, dir / ".." / "app" / name})
    if (fs::is_regular_file(candidate, ec)) return PathToUtf8(candidate.lexically_normal());
  // Neither was found: the installed place is returned anyway, so the later read fails naming
  // where the program was expected.
  return PathToUtf8(dir / name);
}

// The carried release: the texts of entries 0-2 and the compressed entries 3 and 4.
struct CarriedRelease {
  std::string name, version, date;
  std::vector<uint8_t> flash, info;
};

// The release in `file`, the contents of `exe`.
bool ReleaseOf(const std::string& exe, Bytes file, CarriedRelease& release, std::string& error) {
  const auto directory = ParsePackageDirectory(file);
  // Entries 0 to 4 are all read below, so a directory of fewer than five entries is refused before
  // any entry is extracted.
  if (!directory || directory->size() < 5) {
    error = exe + " carries no firmware release";
    return false;
  }
  auto text = [&](int i) {
    const auto bytes = ExtractPackageEntry(file, i);
    return std::string(bytes.begin(), bytes.end());
  };
  release.name = text(0);
  release.version = text(1);
  release.date = text(2);
  release.flash = ExtractPackageEntry(file, 3);
  release.info = ExtractPackageEntry(file, 4);
  return true;
}

bool ReadRelease(const std::string& exe, CarriedRelease& release, std::string& error) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(exe, file)) {
    error = "cannot read " + exe;
    return false;
  }
  return ReleaseOf(exe, file, release, error);
}

const char* BuildErrorText(FirmwareBuildError error) {
  switch (error) {
    case FirmwareBuildError::InfoBlockUnusable:
      return "the carried information block (entry 4) cannot be expanded or loaded";
    case FirmwareBuildError::FlashImageUnusable:
      return "the carried flash image (entry 3) cannot be expanded or loaded";
    case FirmwareBuildError::NothingToSend:
      return "the carried flash image holds nothing above offset 0x8000: there is nothing to send";
    case FirmwareBuildError::None:
      break;
  }
  return "";
}

// "--exe PATH" (check, update); false on anything else it does not know.
bool TakeExe(std::vector<std::string>& args, std::string& exe) {
  exe = DefaultProgram();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--exe") continue;
    if (i + 1 >= args.size()) return false;
    exe = args[i + 1];
    // Both words are removed so the caller can treat anything left as unknown. Only the first
    // --exe is taken, so a second one stays behind and leads to the usage error.
    args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    return true;
  }
  return true;
}

int RunPackage(const CliContext&, const std::vector<std::string>& args) {
  if (args.size() > 1) {
    return Usage("firmware package [EXE]");
  }
  const std::string exe = args.empty() ? DefaultProgram() : args[0];
  std::vector<uint8_t> file;
  if (!ReadWholeFile(exe, file)) return Fail("cannot read " + exe);
  const auto directory = ParsePackageDirectory(file);
  if (!directory) return Fail(exe + " carries no package");
  std::printf("%s: package of %zu entries\n", exe.c_str(), directory->size());
  // The roles follow the order in which ReleaseOf reads the entries; entries past the fifth get
  // '-' as their role.
  static const char* const kRoles[] = {"release name", "version", "date", "flash image", "information block"};
  for (size_t i = 0; i < directory->size(); ++i) {
    const PackageEntry& e = (*directory)[i];
    std::printf("  %zu  %-17s %8u bytes at %u", i, i < 5 ? kRoles[i] : "-", e.length, e.position);
    // An entry reaching past the end of the file is marked but still listed, so a damaged package
    // shows whole.
    if (!PackageEntryFits(e, file.size())) std::printf("  (outside the file)");
    if (i < 3) {
      const auto bytes = ExtractPackageEntry(file, int32_t(i));
      std::printf("  \"%s\"", std::string(bytes.begin(), bytes.end()).c_str());
    }
    std::printf("\n");
  }
  CarriedRelease release;
  std::string error;
  if (!ReleaseOf(exe, file, release, error)) return Fail(error);
  const FirmwareBuild build =
      BuildFirmwareImageFromPackage(release.flash, release.info, DefaultInfoBlock(), {});
  if (build.error != FirmwareBuildError::None) return Fail(BuildErrorText(build.error));
  std::printf("flash end: 0x%X (%u blocks of 2048 bytes from 0x8000)\n", build.image.end,
              build.image.BlockCount());
  std::printf("checksum for a zero key: 0x%08X\n", build.image.checksum);
  // A failed flush of standard output, such as a closed pipe, gives exit code 1 after the text was
  // printed.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The version number packs three decimal parts. For 10203: 10203 / 10000 = 1, 10203 % 10000 / 100
// = 2 and 10203 % 100 = 3, giving "1.02.03".
std::string VersionText(uint32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%02u.%02u", v / 10000, v % 10000 / 100, v % 100);
  return text;
}

// Check and update share everything up to the comparison. Returns -1 to go on, or the
// exit code.
struct Check {
  // Kept open after the check so that update sends over the same session, without opening the
  // instrument a second time.
  std::unique_ptr<InstrumentSession> session;
  DeviceStatus status;
  FirmwareImage image;
  bool upToDate = false;
};

int RunCheckPart(const CliContext& ctx, const std::string& exe, Check& c) {
  CarriedRelease release;
  std::string error;
  // The release is read before the instrument is opened, so a missing or damaged program fails
  // without touching the device.
  if (!ReadRelease(exe, release, error)) return Fail(error);
  c.session = InstrumentSession::Open(CreateBackend(ctx.device), error);
  if (!c.session) return Fail(error);
  if (!RequestStatusOrSay(*c.session, c.status)) return 1;
  DeviceKeyWords key;
  // The key words come from the status just received, so the image and its checksum are built for
  // this one instrument.
  for (size_t i = 0; i < key.size(); ++i) key[i] = c.status.DeviceKey(i);
  FirmwareBuild build = BuildFirmwareImageFromPackage(release.flash, release.info, DefaultInfoBlock(), key);
  if (build.error != FirmwareBuildError::None) return Fail(BuildErrorText(build.error));
  c.image = std::move(build.image);
  // Only checksums are compared, not version numbers: a release with a different version text but
  // the same checksum counts as up to date.
  c.upToDate = c.image.checksum == c.status.FirmwareChecksum();
  std::printf("instrument: firmware %s, checksum 0x%08X\n", VersionText(c.status.FirmwareVersion()).c_str(),
              c.status.FirmwareChecksum());
  std::printf("carried:    release %s (%s), checksum 0x%08X for this instrument\n", release.version.c_str(),
              release.date.c_str(), c.image.checksum);
  std::printf("%s\n", c.upToDate ? "up to date" : "update needed");
  std::fflush(stdout);
  return -1;
}

int RunCheck(const CliContext& ctx, const std::vector<std::string>& argsIn) {
  std::vector<std::string> args = argsIn;
  std::string exe;
  if (!TakeExe(args, exe) || !args.empty()) {
    return Usage("firmware check [--exe EXE]");
  }
  Check c;
  if (const int rc = RunCheckPart(ctx, exe, c); rc >= 0) return rc;
  // Exit code 2 means an update is needed; 2 is also what Usage returns for wrong arguments.
  return c.upToDate ? 0 : 2;
}

int RunUpdate(const CliContext& ctx, const std::vector<std::string>& argsIn) {
  std::vector<std::string> args = argsIn;
  std::string exe;
  bool yes = false;
  // --yes is taken out first, wherever it stands, so TakeExe then sees only --exe and its path.
  if (auto it = std::find(args.begin(), args.end(), "--yes"); it != args.end()) {
    yes = true;
    args.erase(it);
  }
  if (!TakeExe(args, exe) || !args.empty()) {
    return Usage("firmware update [--yes] [--exe EXE]");
  }
  Check c;
  if (const int rc = RunCheckPart(ctx, exe, c); rc >= 0) return rc;
  if (c.upToDate) return 0;
  if (!yes) {
    // Without a terminal on standard input the question is not asked; the update is refused
    // instead.
    if (!IsTerminal(stdin))
      return Fail("not updating without --yes: standard input is not a terminal to ask on");
    std::fprintf(stderr,
                 "The instrument may return to its factory settings after the update. Update now? [y/N] ");
    std::fflush(stderr);
    char answer[16] = {};
    // Only an answer starting with y or Y goes on. End of input, an empty line or anything else
    // counts as no.
    if (!std::fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y'))
      return Fail("not updated");
  }
  const auto start = std::chrono::steady_clock::now();
  // The progress printer gets milliseconds since this point from its clock function, and whether
  // standard error is a terminal.
  ProgressPrinter progress(stderr, IsTerminal(stderr), [start] {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
  });
  InstrumentSession& session = *c.session;
  // The return value is the exit code. Each firmware message goes out through session.Send on the
  // session the check opened, paced by RealFirmwarePacing.
  return SendFirmwareWithProgress(
      c.image, c.status.SerialNumber(),
      [&session](uint8_t type, std::span<const uint8_t> payload) { return session.Send(type, payload); },
      RealFirmwarePacing(), progress, stderr);
}

CliRegistration packageCommand({
    {"firmware", "package"},
    "firmware package [EXE] the firmware package the program carries (default: zi516 beside this\n"
    "                        tool): entries, release texts, flash end, checksum for a zero key",
    RunPackage,
});

CliRegistration checkCommand({
    {"firmware", "check"},
    "firmware check [--exe EXE]  the instrument's firmware against the carried release; exit 0 up\n"
    "                        to date, 2 update needed, 1 failure",
    RunCheck,
});

CliRegistration updateCommand({
    {"firmware", "update"},
    "firmware update [--yes] [--exe EXE]  sends the carried release when it differs, as the program\n"
    "                        does (asks first unless --yes); exit 0 only when every block and the end\n"
    "                        message were written",
    RunUpdate,
});

}  // namespace
}  // namespace zi516::cli
