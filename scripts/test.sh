#!/usr/bin/env bash
# Builds everything and runs every test: the unit, program and end-to-end tests, then the
# fuzz targets built with clang's sanitizers, each once over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
status=0
ctest --preset default -j2 || status=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j2 || status=1
exit $status
