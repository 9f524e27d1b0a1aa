#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix of its own (code page 936), on
# the caller's X display (tests/app/with_window_manager.sh gives one): a
# silent install puts every file under Program Files\ZI-516 with a Start-menu shortcut and
# an entry in the uninstall list; the installed zi516.exe still carries its firmware package
# and starts; a silent uninstall takes every file, the shortcut and the entry away again.
#   installer_test.sh WINE64 SETUP WORK
set -euo pipefail
wine=$1 setup=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml=' LC_ALL=zh_CN.UTF-8
server="$(dirname "$wine")/wineserver"
trap '"$server" -k 2>/dev/null || true' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

"$wine" wineboot --init >/dev/null 2>&1
"$wine" "Z:${setup//\//\\}" /S || fail "the silent install ended with $?"
"$server" -w

folder="$WINEPREFIX/drive_c/Program Files/ZI-516"
[ -d "$folder" ] || fail "nothing installed under Program Files\\ZI-516"
for f in zi516.exe zi516-cli.exe uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll translations/qtbase_zh_CN.qm; do
  [ -f "$folder/$f" ] || fail "$f not installed"
done
# The icon and the version resource in both programs (UTF-16 strings of the resource).
for f in zi516.exe zi516-cli.exe; do
  [ "$(strings -el "$folder/$f" | grep -A1 -x ProductName | tail -n1)" = "ZI-516" ] || fail "$f has no version resource"
done
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/红外遥控器检测仪(ZI-516)管理软件.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZI-516'
"$wine" reg query "$key" /v UninstallString >"$work/reg.txt" 2>&1 || fail "no uninstall entry: $(cat "$work/reg.txt")"
grep -q 'uninstall.exe' "$work/reg.txt" || fail "uninstall entry: $(cat "$work/reg.txt")"

# The package survived the installation, and the program starts (its instance channel
# comes up once its main window exists).
export ZI516_DEVICE=sim ZI516_SIM_STATE='C:\sim.state'
exe='C:\Program Files\ZI-516\zi516.exe'
set +e
"$wine" 'C:\Program Files\ZI-516\zi516-cli.exe' --device sim firmware check --exe "$exe" >"$work/check.txt" 2>&1
rc=$?
set -e
[ "$rc" = 2 ] && grep -q "update needed" "$work/check.txt" ||
  fail "firmware check of the installed program (exit $rc): $(cat "$work/check.txt")"
QT_QPA_PLATFORM=windows "$wine" "$exe" >"$work/program.log" 2>&1 &
runtime="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/zi516"
for _ in $(seq 300); do
  compgen -G "$runtime/ZI-516.[0-9]*" >/dev/null && break
  sleep 0.2
done
compgen -G "$runtime/ZI-516.[0-9]*" >/dev/null || fail "the installed program did not start: $(cat "$work/program.log")"
"$server" -k
"$server" -w

"$wine" 'C:\Program Files\ZI-516\uninstall.exe' /S || fail "the silent uninstall ended with $?"
# The uninstaller runs from a copy of itself and ends later.
for _ in $(seq 150); do
  [ -e "$folder" ] || break
  sleep 0.2
done
"$server" -w
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && find . | head)"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is left"
echo passed
