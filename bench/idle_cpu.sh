#!/usr/bin/env bash
# Idle cost of the device link: the share of one core that `zi516-cli monitor` and the
# program use while attached to the simulated instrument with (almost) nothing arriving
# (the demo instrument sends one code every 1-2 s). Each process is left to settle for a
# few seconds, then its CPU time (user + system, from /proc) is taken over a window of
# SECONDS seconds. Goal: under 0.3 % of a core each.
#
#   bash bench/idle_cpu.sh [BUILD_DIR] [SECONDS]      (defaults: build, 30)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-30}
settle=4
hz=$(getconf CLK_TCK)

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# Locks and the instance channel of our own, so a running program is not disturbed.
export XDG_RUNTIME_DIR=$runtime

cpu_ticks() {  # utime + stime of process $1, in clock ticks
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }  # fields after the command name, which may hold spaces
  local fields
  read -ra fields <<<"$stat"
  echo $((fields[11] + fields[12]))  # fields 14 and 15 of the whole line
}

measure() {  # NAME, then the command; prints NAME and its idle share of a core
  local name=$1
  shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$settle"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name: ended before the measurement" >&2
    return 1
  fi
  local t0 c0 t1 c1
  t0=$(date +%s%N)
  c0=$(cpu_ticks "$pid")
  sleep "$seconds"
  c1=$(cpu_ticks "$pid")
  t1=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # percent = ticks / hz / wall seconds * 100, wall in ns
  awk -v n="$name" -v d=$((c1 - c0)) -v hz="$hz" -v ns=$((t1 - t0)) \
    'BEGIN { printf "%-28s %6.3f %% of a core (%d ticks of 1/%d s in %.1f s)\n", n, d / hz / (ns / 1e9) * 100, d, hz, ns / 1e9 }'
}

measure "zi516-cli monitor (sim)" "$build/src/cli/zi516-cli" --device sim monitor
if [[ -x $build/src/app/zi516 ]]; then
  ZI516_DEVICE=sim QT_QPA_PLATFORM=offscreen measure "zi516 (sim, offscreen)" "$build/src/app/zi516"
fi
