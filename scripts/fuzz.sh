#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz/fuzz_*.cpp), or those named, for SECONDS each (default
# 60), one after the other, each on its checked-in corpus fuzz/corpus/NAME with its own flags
# from fuzz/NAME.options. Afterwards fuzz/corpus/NAME holds its named entries (seeds and
# regression cases) and, minimised, whatever else adds coverage to them, old or new (commit
# it); a crash, leak or time-out is kept under
# build-fuzz/fuzz-findings/NAME/. Prints each target's executions, speed, coverage and
# findings, and exits non-zero when any target found something.
#
#   bash scripts/fuzz.sh [SECONDS] [NAME...]     e.g. bash scripts/fuzz.sh 1800 inbound lzhuf
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for src in fuzz/fuzz_*.cpp; do
    name=${src#fuzz/fuzz_}
    names+=("${name%.cpp}")
  done
fi

bash scripts/install-deps.sh >/dev/null
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

work=build-fuzz/fuzz-work
findings=build-fuzz/fuzz-findings
status=0
summary=()
for name in "${names[@]}"; do
  target=build-fuzz/fuzz/fuzz_$name
  if [[ ! -x $target ]]; then
    echo "fuzz.sh: no target named $name" >&2
    exit 2
  fi
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus" "$work/$name" "$findings/$name"
  options=()
  [[ -f fuzz/$name.options ]] && read -r -a options <fuzz/$name.options
  log=$work/$name.log
  echo "== $name: ${seconds} s"
  # New inputs go to the work folder first; the checked-in corpus is only read.
  set +e
  "$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/$name/" "$work/$name" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  # The corpus is remade minimal: the named entries (seeds and regression cases) stay, and
  # of everything else, old or new, only what adds coverage to them.
  minimal=$work/$name.minimal
  rm -rf "$minimal"
  mkdir -p "$minimal"
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$minimal/" \;
  if "$target" "${options[@]}" -merge=1 "$minimal" "$corpus" "$work/$name" >>"$log" 2>&1; then
    rm -rf "$corpus"
    mv "$minimal" "$corpus"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  found=$(find "$findings/$name" -type f | wc -l)
  line="$name: ${runs:-0} executions, ${speed:-0}/s, ${cov:-cov: ?}, $(find "$corpus" -type f | wc -l) corpus entries, $found findings"
  if [[ $rc -ne 0 || $found -ne 0 ]]; then
    line+=" (see $log)"
    status=1
  fi
  summary+=("$line")
  echo "$line"
done
echo
echo "== summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
exit $status
