#!/bin/sh
# Runs COMMAND under Wine inside the hidraw bed, so that the Windows build's hidapi backend
# meets the emulated instrument through Wine's HID stack (its udev bus reads the bed's
# hidraw node):
#   zi516-hidraw-bed [...] -- wine_hid_run.sh WINE64 PREFIX CLI.EXE COMMAND [ARGS...]
# COMMAND runs with WINE (wine64, with the environment below) and CLI (zi516-cli.exe) set.
# The Wine prefix PREFIX is made once, with Wine's SDL bus off (without libSDL2 it fails,
# and Wine then never tries the udev bus). Its Wine server is started here, inside the bed,
# and stopped at the end: a server started elsewhere sees no emulated device. Before
# COMMAND, waits until the instrument is listed (Wine's device host takes a few seconds).
set -u
wine=$1 prefix=$2 cli=$3
shift 3
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml=' LC_ALL=zh_CN.UTF-8
export WINE="$wine" CLI="$cli"
[ "${ZI516_WINE_DISPLAY:-}" = 1 ] || unset DISPLAY WAYLAND_DISPLAY
server="$(dirname "$wine")/wineserver"
ready="$prefix/.made-for-hid"
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  flock "$prefix.lock" sh -c '[ -f "$3" ] && exit 0
    "$1" wineboot --init >/dev/null 2>&1 &&
    "$1" reg add "HKLM\System\CurrentControlSet\Services\winebus" /v "Enable SDL" /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
    "$2" -w && touch "$3"' sh "$wine" "$server" "$ready"
fi
"$server" -k 2>/dev/null
"$server" -w
for _ in $(seq 75); do
  "$wine" "$cli" --device hid list 2>/dev/null | grep -q 'C251:0516' && break
  sleep 0.2
done
"$@"
rc=$?
"$server" -k 2>/dev/null
"$server" -w
exit $rc
