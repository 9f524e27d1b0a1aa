#!/usr/bin/env bash
# Builds the Windows libraries the program needs, from Debian's own sources and with
# Debian's mingw-w64 (posix threads variant): Qt 6 (Core, Gui, Widgets, Network, Test and the
# Windows platform plugin, as DLLs) and hidapi's Windows backend (a static library).
#
# The result goes into a cache outside the clone, named after the versions and this
# script's hash, so a clone anywhere reuses it and a change here builds it anew:
#   ${XDG_CACHE_HOME:-~/.cache}/zi516/windows-deps-qt<V>-hidapi<V>-<hash>
# Qt's installed files keep that absolute path (its toolchain file), so the cache is never
# moved. The sources and the build tree stay in windows-deps-work beside it until the end,
# so an interrupted build goes on where it stopped. Nothing is downloaded except Debian's
# source packages through apt.
#
#   windows-deps.sh           builds what is missing, then prints the cache folder
#   windows-deps.sh --prefix  only prints the cache folder (built or not)
set -euo pipefail

qt_version=6.4.2
hidapi_version=0.13.1
triple=x86_64-w64-mingw32

self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
hash=$(sha256sum "$self" | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/zi516"
name="windows-deps-qt$qt_version-hidapi$hidapi_version-$hash"
prefix="$cache_root/$name"
if [ "${1:-}" = "--prefix" ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "windows-deps: $*" >&2; }

work="$cache_root/windows-deps-work"
logs="$work/logs-$hash"
mkdir -p "$logs"
# One build at a time: a second run waits, then finds the cache made.
exec 9>"$cache_root/$name.lock"
if ! flock -n 9; then
  say "another run is building $prefix; waiting for it"
  flock 9
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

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

started=$(date +%s)
say "building Qt $qt_version and hidapi $hidapi_version for Windows into $prefix"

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

src="$work/src-qt$qt_version-hidapi$hidapi_version"
fetch() {
  rm -rf "$src"
  mkdir -p "$src"
  cd "$src"
  apt-get source --download-only qt6-base hidapi
  ls qt6-base_"$qt_version"*.dsc hidapi_"$hidapi_version"-*.dsc
  # The orig tarballs with only Debian's security patches applied to Qt (its Linux and
  # packaging patches are of no use for Windows).
  dpkg-source --skip-patches -x qt6-base_"$qt_version"*.dsc qtbase
  for p in cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch; do
    echo "applying $p"
    patch -d qtbase -p1 --forward --batch <qtbase/debian/patches/"$p"
  done
  dpkg-source --skip-patches -x hidapi_"$hidapi_version"-*.dsc hidapi
}
if [ ! -f "$src/.fetched" ]; then
  step "fetching qt6-base and hidapi with apt-get source" "$logs/fetch.log" fetch
  touch "$src/.fetched"
fi

# The toolchain file lives in the cache, beside what it built: Qt's installed files name it.
mkdir -p "$prefix"
toolchain="$prefix/mingw-w64-x86_64-posix.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$cache_root"

qt_build="$work/qt-build-$hash"
configure_qt() {
  rm -rf "$qt_build"
  mkdir -p "$qt_build"
  cd "$qt_build"
  "$src/qtbase/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
    -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-feature-vulkan -no-feature-sql -no-feature-concurrent \
    -no-feature-xml -no-feature-printsupport -no-feature-tabletevent \
    -no-feature-direct2d -no-feature-directwrite3 \
    -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype -qt-libpng -no-libjpeg -no-openssl \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${launcher[@]}"
}
if [ ! -f "$qt_build/.configured" ]; then
  step "configuring Qt" "$logs/qt-configure.log" configure_qt
  touch "$qt_build/.configured"
else
  say "Qt is configured already: its build goes on"
fi

# The longest step: a progress line each minute from ninja's count.
build_qt() {
  local log=$logs/qt-build.log
  say "building Qt (log: $log)"
  cmake --build "$qt_build" --parallel "$(nproc)" >>"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 60
    local last
    last=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
    [ -n "$last" ] && say "building Qt $last"
  done
  if ! wait "$pid"; then
    say "FAILED: building Qt; the end of $log:"
    tail -n 30 "$log" >&2
    exit 1
  fi
}
build_qt
step "installing Qt (stripped)" "$logs/qt-install.log" \
  cmake --install "$qt_build" --strip

# hidapi's Windows backend as a static library with its headers.
build_hidapi() {
  local out="$work/hidapi-build"
  rm -rf "$out"
  mkdir -p "$out" "$prefix/include/hidapi" "$prefix/lib"
  $triple-gcc-posix -O2 -c "$src/hidapi/windows/hid.c" -I"$src/hidapi/hidapi" \
    -I"$src/hidapi/windows" -o "$out/hid.o"
  $triple-ar rcs "$prefix/lib/libhidapi.a" "$out/hid.o"
  cp "$src/hidapi/hidapi/hidapi.h" "$src/hidapi/windows/hidapi_winapi.h" "$prefix/include/hidapi/"
}
step "building hidapi's Windows backend" "$logs/hidapi.log" build_hidapi

touch "$prefix/.complete"
# Caches of earlier versions of this script are of no use any more.
for old in "$cache_root"/windows-deps-*; do
  case "$old" in "$prefix"|"$prefix".*|"$work") continue ;; esac
  rm -rf "$old"
done
rm -rf "$work"
say "done in $(( ($(date +%s) - started) / 60 )) min: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
