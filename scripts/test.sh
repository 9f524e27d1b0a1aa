#!/usr/bin/env bash
# Builds everything and runs every test: the fuzz targets built with clang's sanitizers,
# each once over its seed corpus; the core, zi516-cli, tools and end-to-end tests built
# with AddressSanitizer and UBSan (build-asan); the device link's threaded tests (label
# "threads": reader, ring, status request, session, simulated instrument) built with
# ThreadSanitizer (build-tsan); the program, zi516-cli and zi516-pack cross-built for
# Windows against Qt and hidapi built from Debian's sources (scripts/windows-deps.sh: the
# first run builds them, 20 minutes and more, then reuses them), with their tests run under
# Wine (build-windows); the Debian package of the normal build,
# checked with lintian and unpacked into a fresh root (scripts/check-package.sh); then the
# unit, program and end-to-end tests of the normal build, whose summary ends the output.
# A failing run does not stop the others; the exit status is non-zero when any test failed
# (or at once when a build fails).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
status=0
for preset in fuzz asan tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2 || status=1
done
if bash scripts/windows-deps.sh && cmake --preset windows >/dev/null && cmake --build --preset windows; then
  ctest --preset windows -j2 || status=1
else
  echo "The Windows cross build failed." >&2
  status=1
fi
bash scripts/check-package.sh || status=1
ctest --preset default -j2 || status=1
exit $status
