#!/usr/bin/env bash
# Builds the Windows libraries the program needs, from Debian's own sources and with
# Debian's mingw-w64 (posix threads variant): Qt 6 (windows-deps/qt.sh) and hidapi's Windows
# backend (windows-deps/hidapi.sh, with the patches beside it).
#
# Each goes into a cache outside the clone, named after its version and the hash of its
# recipe, so a clone anywhere reuses it and a change to a recipe builds that one anew:
#   ${XDG_CACHE_HOME:-~/.cache}/zi516/windows-qt<V>-<hash>
#   ${XDG_CACHE_HOME:-~/.cache}/zi516/windows-hidapi<V>-<hash>
# Qt's installed files keep that absolute path (its toolchain file), so the cache is never
# moved. Qt's sources and build tree stay in windows-deps-work beside it until the end, so
# an interrupted build goes on where it stopped. Nothing is downloaded except Debian's
# source packages through apt.
#
#   windows-deps.sh                    builds what is missing
#   windows-deps.sh --prefix qt|hidapi only prints that cache folder (built or not)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)/windows-deps"
# shellcheck source=windows-deps/qt.sh
. "$here/qt.sh"
# shellcheck source=windows-deps/hidapi.sh
. "$here/hidapi.sh"
triple=x86_64-w64-mingw32
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/zi516"
# recipe_hash FILE...: the first 12 hex digits of the files' joint sha256.
recipe_hash() { cat "$@" | sha256sum | cut -c1-12; }
shopt -s nullglob
qt_prefix="$cache_root/windows-qt$qt_version-$(recipe_hash "$here/qt.sh")"
hidapi_prefix="$cache_root/windows-hidapi$hidapi_version-$(recipe_hash "$here/hidapi.sh" "$here"/hidapi-*.patch)"
shopt -u nullglob

if [ "${1:-}" = "--prefix" ]; then
  case "${2:-}" in
    qt) echo "$qt_prefix" ;;
    hidapi) echo "$hidapi_prefix" ;;
    *) echo "usage: $0 --prefix qt|hidapi" >&2; exit 2 ;;
  esac
  exit 0
fi
[ -f "$qt_prefix/.complete" ] && [ -f "$hidapi_prefix/.complete" ] && exit 0

say() { echo "windows-deps: $*" >&2; }

mkdir -p "$cache_root"
# One build at a time: a second run waits, then finds the caches made.
exec 9>"$cache_root/windows-deps.lock"
if ! flock -n 9; then
  say "another run is building the Windows libraries; waiting for it"
  flock 9
fi
[ -f "$qt_prefix/.complete" ] && [ -f "$hidapi_prefix/.complete" ] && exit 0

work="$cache_root/windows-deps-work"
logs="$work/logs"
mkdir -p "$logs"

# step NAME LOG COMMAND...: runs one step with its output in LOG; a failure names both.
step() {
  local what=$1 log=$2
  shift 2
  say "$what (log: $log)"
  # In the background so that set -e holds inside the step (an if would switch it off).
  ( "$@" ) >>"$log" 2>&1 &
  if ! wait $!; then
    say "FAILED: $what; the end of $log:"
    tail -n 30 "$log" >&2
    exit 1
  fi
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian's source packages: a deb-src entry for each Debian suite already listed for
# binaries (deb822 files and one-line lists alike).
enable_sources() {
  local out=/etc/apt/sources.list.d/zi516-deb-src.sources
  local f
  local stanzas=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$out" ] && continue
    stanzas+=$(awk -v RS= -v ORS='\n\n' '
      /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
        sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
      }' "$f")
    stanzas+=$'\n'
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    stanzas+=$(awk '$1 == "deb" && $0 ~ /debian/ {
        $1 = ""; sub(/^ +/, "")
        if ($1 ~ /^\[/) { opts = $1; $1 = ""; sub(/^ +/, "") } else opts = ""
        n = split($0, w, " ")
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", w[1], w[2]
        for (i = 3; i <= n; i++) printf " %s", w[i]
        printf "\n"
        if (opts ~ /signed-by=/) { s = opts; sub(/.*signed-by=/, "", s); sub(/[] ].*/, "", s); printf "Signed-By: %s\n", s }
        printf "\n"
      }' "$f")
    stanzas+=$'\n'
  done
  if [ -z "${stanzas//[$'\n']/}" ]; then
    echo "no Debian suite found in apt's sources" >&2
    return 1
  fi
  if [ ! -f "$out" ] || [ "$(cat "$out")" != "$stanzas" ]; then
    printf '%s' "$stanzas" | $sudo tee "$out" >/dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  elif ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version: '; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  fi
}
step "enabling Debian's source packages" "$logs/sources.log" enable_sources

# Caches of other recipes are of no use any more (nor those of the single cache that
# held both libraries before).
drop_stale() {
  local keep=$1 pattern=$2 old
  for old in "$cache_root"/$pattern; do
    [ -e "$old" ] && [ "$old" != "$keep" ] && rm -rf "$old"
  done
  return 0
}

if [ ! -f "$hidapi_prefix/.complete" ]; then
  hsrc="$work/src-hidapi"
  rm -rf "$hidapi_prefix"
  step "fetching and patching hidapi $hidapi_version with apt-get source" "$logs/hidapi-fetch.log" \
    hidapi_fetch "$hsrc" "$here"
  step "building hidapi's Windows backend into $hidapi_prefix" "$logs/hidapi-build.log" \
    hidapi_build "$hsrc" "$hidapi_prefix" "$triple"
  touch "$hidapi_prefix/.complete"
  rm -rf "$hsrc"
  drop_stale "$hidapi_prefix" 'windows-hidapi*'
fi

if [ ! -f "$qt_prefix/.complete" ]; then
  started=$(date +%s)
  say "building Qt $qt_version for Windows into $qt_prefix"
  qsrc="$work/src-qt$qt_version"
  if [ ! -f "$qsrc/.fetched" ]; then
    step "fetching qt6-base with apt-get source" "$logs/qt-fetch.log" qt_fetch "$qsrc"
    touch "$qsrc/.fetched"
  fi

  # The toolchain file lives in the cache, beside what it built: Qt's installed files name it.
  mkdir -p "$qt_prefix"
  toolchain="$qt_prefix/mingw-w64-x86_64-posix.cmake"
  cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple "$qt_prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$cache_root"

  qbuild="$work/qt-build-$(basename "$qt_prefix")"
  if [ ! -f "$qbuild/.configured" ]; then
    step "configuring Qt" "$logs/qt-configure.log" \
      qt_configure "$qsrc" "$qbuild" "$qt_prefix" "$toolchain" "${launcher[@]}"
    touch "$qbuild/.configured"
  else
    say "Qt is configured already: its build goes on"
  fi

  # The longest step: a progress line each minute from ninja's count.
  log=$logs/qt-build.log
  say "building Qt (log: $log)"
  cmake --build "$qbuild" --parallel "$(nproc)" >>"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 60
    last=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
    [ -n "$last" ] && say "building Qt $last"
  done
  if ! wait "$pid"; then
    say "FAILED: building Qt; the end of $log:"
    tail -n 30 "$log" >&2
    exit 1
  fi
  step "installing Qt (stripped)" "$logs/qt-install.log" cmake --install "$qbuild" --strip
  touch "$qt_prefix/.complete"
  drop_stale "$qt_prefix" 'windows-qt*'
  drop_stale "" 'windows-deps-qt*'
  rm -rf "$qbuild" "$qsrc"
  say "Qt built in $(( ($(date +%s) - started) / 60 )) min: $qt_prefix ($(du -sh "$qt_prefix" | cut -f1))"
fi
rm -rf "$work"
