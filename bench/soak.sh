#!/usr/bin/env bash
# Soak run: the program (offscreen) or `zi516-cli monitor`, attached for MINUTES to the
# simulated instrument's flood (ZI516_SIM_FLOOD: a code every 10 ms, log lines, a waveform
# every 250 ms, about 950 input reports a second on a link paced like a full-speed USB
# endpoint). Every SAMPLE seconds (60) it prints the process's resident memory, threads,
# open files, the event queue's depth (reports read and not yet handled, from the process's
# own $ZI516_STATS file) and the messages handled so far. It fails when the process ends,
# when memory grows more than BOUND KiB (8192) above what it held at the end of the warm-up
# (WARMUP minutes, 5), or when threads or open files grow after it. Not part of CI.
#
#   bash bench/soak.sh program|cli [MINUTES] [BUILD_DIR]      (defaults: 60, build)
#   environment: ZI516_SOAK_SAMPLE=60 ZI516_SOAK_WARMUP=5 ZI516_SOAK_BOUND_KIB=8192
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:?usage: bash bench/soak.sh program|cli [MINUTES] [BUILD_DIR]}
minutes=${2:-60}
build=${3:-build}
sample=${ZI516_SOAK_SAMPLE:-60}
warmup=${ZI516_SOAK_WARMUP:-5}
bound=${ZI516_SOAK_BOUND_KIB:-8192}

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Locks, the instance channel and the instrument's memory of our own: a running program
# and the user's simulated instrument are left alone.
export XDG_RUNTIME_DIR=$work ZI516_SIM_STATE=$work/sim-state ZI516_STATS=$work/stats
# The instrument first gets the program's firmware, so the program asks nothing at start.
"$build/src/cli/zi516-cli" --device sim firmware update --yes --exe "$build/src/app/zi516" >/dev/null 2>&1

export ZI516_SIM_FLOOD=1
case $what in
  program)
    ZI516_DEVICE=sim QT_QPA_PLATFORM=offscreen "$build/src/app/zi516" >"$work/out" 2>&1 &
    ;;
  cli)
    # Its lines go to a counter, not to a file that would grow for the whole run.
    "$build/src/cli/zi516-cli" --device sim monitor > >(wc -l >"$work/lines") 2>/dev/null &
    ;;
  *)
    echo "usage: bash bench/soak.sh program|cli [MINUTES] [BUILD_DIR]" >&2
    exit 2
    ;;
esac
pid=$!

field() {  # the value of "NAME:" in /proc/PID/status, first number only
  awk -v n="$1:" '$1 == n { print $2; exit }' "/proc/$pid/status"
}
stat_of() {  # NAME in the process's stats file, or "-" before its first write
  awk -v n="$1" '$1 == n { print $2; found = 1 } END { if (!found) print "-" }' "$ZI516_STATS" 2>/dev/null || echo -
}

printf '%-8s %10s %10s %8s %6s %8s %12s\n' minute rss_kib hwm_kib threads fds queued messages
start=$(date +%s)
base_rss="" base_threads="" base_fds=""
max_growth=0 status=0 samples=0
end=$((start + minutes * 60))
while :; do
  now=$(date +%s)
  [[ $now -ge $end ]] && break
  sleep $((sample < end - now ? sample : end - now))
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "soak: the process ended during the run" >&2
    status=1
    break
  fi
  rss=$(field VmRSS)
  hwm=$(field VmHWM)
  threads=$(field Threads)
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  elapsed=$(($(date +%s) - start))
  printf '%-8s %10s %10s %8s %6s %8s %12s\n' "$(awk -v s="$elapsed" 'BEGIN { printf "%.1f", s / 60 }')" \
    "$rss" "$hwm" "$threads" "$fds" "$(stat_of queued_reports)" "$(stat_of messages)"
  samples=$((samples + 1))
  if [[ $elapsed -lt $((warmup * 60)) ]]; then
    continue
  fi
  if [[ -z $base_rss ]]; then
    base_rss=$rss base_threads=$threads base_fds=$fds
    continue
  fi
  growth=$((rss - base_rss))
  [[ $growth -gt $max_growth ]] && max_growth=$growth
  if [[ $growth -gt $bound ]]; then
    echo "soak: memory grew by $growth KiB after the warm-up (bound $bound KiB)" >&2
    status=1
  fi
  if [[ $threads -gt $base_threads || $fds -gt $base_fds ]]; then
    echo "soak: threads $base_threads -> $threads, open files $base_fds -> $fds after the warm-up" >&2
    status=1
  fi
done
messages=$(stat_of messages)
elapsed=$(($(date +%s) - start))
# SIGTERM: a background job of a script ignores SIGINT, and the program keeps that.
kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
echo
echo "soak $what: ${elapsed} s, $samples samples; memory after the warm-up ${base_rss:--} KiB, largest growth" \
  "$max_growth KiB (bound $bound KiB); $messages messages handled" \
  "($(awk -v m="$messages" -v s="$elapsed" 'BEGIN { if (m + 0 > 0) printf "%.0f", m / s; else print "-" }')/s)"
[[ $status -eq 0 ]] && echo "soak $what: passed" || echo "soak $what: FAILED"
exit $status
