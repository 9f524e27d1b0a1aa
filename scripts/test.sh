#!/usr/bin/env bash
# Builds everything and runs every test: the fuzz targets built with clang's sanitizers,
# each once over its seed corpus, then the unit, program and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
ctest --preset fuzz -j2 || status=1
ctest --preset default -j2 || status=1
exit $status
