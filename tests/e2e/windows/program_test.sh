#!/usr/bin/env bash
# The Windows program end to end under Wine (code page 936), as a user drives it: run on a
# virtual X server with a window manager (tests/app/with_window_manager.sh) from a folder
# with a Chinese name, against the simulated instrument. It shows the splash and the
# firmware question, updates the instrument, lists codes, downloads a test file from a
# folder with a Chinese name through the system's open dialog and keeps it in
# "Reopen.txt" beside the program, uploads and saves it there, and a second instance
# with an argument brings the first one back and ends. Screenshots of each step stay in
# WORK for a look.
#   program_test.sh RUN_X APP_DIR CLI DATA WORK
# RUN_X is the build's wine-run-x: the Wine server stays up while this script wants it
# (ZI516_WINE_SERVER_STAYS) and is stopped at the end.
set -euo pipefail
for tool in xdotool import cmp iconv; do
  command -v "$tool" >/dev/null || { echo "$tool missing (scripts/install-deps.sh installs it): skipped"; exit 77; }
done
run_x=$1 app_dir=$2 cli=$3 data=$4 work=$5
export LC_ALL=C.UTF-8  # xdotool's window names are UTF-8 here; Wine's code page is its own
rm -rf "$work"
mkdir -p "$work/程序" "$work/张三" "$work/shots"
cp -r "$app_dir"/zi516.exe "$app_dir"/*.dll "$app_dir"/platforms "$app_dir"/styles "$app_dir"/translations \
  "$app_dir"/zi516-build-tree.txt "$work/程序/"
cp "$data/long_texts.rcf" "$work/张三/测试.RCF"
windows_path() { echo "Z:${1//\//\\}"; }
export ZI516_DEVICE=sim ZI516_SIM_STATE
ZI516_SIM_STATE=$(windows_path "$work/sim.state")
export ZI516_WINE_SERVER_STAYS=1

fail() {
  echo "FAILED: $*" >&2
  import -window root "$work/shots/failure.png" 2>/dev/null || true
  exit 1
}
shot() { import -window root "$work/shots/$1.png"; }
# window NAME [SECONDS]: the id of the window of that title, waited for.
window() {
  local name=$1 limit=${2:-60} w
  for _ in $(seq $((limit * 5 + 1))); do  # one look at least
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] && { echo "$w"; return 0; }
    done
    sleep 0.2
  done
  return 1
}
gone() {
  local name=$1 limit=${2:-60}
  for _ in $(seq $((limit * 5))); do
    window "$name" 0 >/dev/null || return 0
    sleep 0.2
  done
  return 1
}
main_title="红外遥控器检测仪(ZI-516)管理软件2019-专业版"
# enter_path PATH DONE-COMMAND...: types PATH into the focused file dialog and presses
# Return, until DONE-COMMAND succeeds. xdotool types a Chinese character through a key it
# maps for a moment and now and then loses one: the dialog then says the path does not
# exist, and the box is closed and the path typed again.
enter_path() {
  local path=$1
  shift
  for _ in 1 2 3; do
    xdotool key ctrl+a BackSpace
    xdotool type --delay 120 "$path"
    xdotool key Return
    for _ in $(seq 50); do
      "$@" && return 0
      sleep 0.2
    done
    xdotool key Return
    sleep 0.5
  done
  return 1
}
# dialog_from_main KEY...: presses the keys in the main window until a dialog takes the
# focus (the first presses may come before the window takes input again); its id.
dialog_from_main() {
  local active
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
    sleep 0.5
    xdotool key "$@"
    for _ in $(seq 25); do
      active=$(xdotool getactivewindow 2>/dev/null || true)
      [ -n "$active" ] && [ "$active" != "$main" ] && { echo "$active"; return 0; }
      sleep 0.2
    done
  done
  return 1
}

cd "$work/程序"
"$run_x" ./zi516.exe >"$work/program.log" 2>&1 &
program=$!
cleanup() {
  kill "$program" 2>/dev/null || true
  ZI516_WINE_SERVER_STAYS= "$run_x" cmd /c exit >/dev/null 2>&1 || true  # stops the server
}
trap cleanup EXIT

window fmAbout 90 >/dev/null || fail "no splash"
sleep 0.5  # mapped, then drawn
shot splash
question=$(window "更新固件提示" 90) || fail "no firmware question"
main=$(window "$main_title" 5) || fail "no main window"
shot question
xdotool windowactivate --sync "$question" && xdotool key Return
window "正在更新固件" 30 >/dev/null || fail "no progress window"
shot progress
gone "正在更新固件" 120 || fail "the update does not end"
shot codes

# Download: the system's open dialog, a file in a folder with a Chinese name.
dialog_from_main ctrl+o >/dev/null || fail "no open dialog"
sleep 1
shot open-dialog
want=$(windows_path "$work/张三/测试.RCF" | iconv -f UTF-8 -t GBK)
listed_first() { [ "$(head -n1 "$work/程序/Reopen.txt" 2>/dev/null | tr -d '\r')" = "$want" ]; }
enter_path "$(windows_path "$work/张三/测试.RCF")" listed_first ||
  fail "Reopen.txt does not begin with the downloaded file (GBK): $(od -c "$work/程序/Reopen.txt" 2>&1 | head -3)"

# Upload, saved beside it through the system's save dialog.
xdotool windowactivate --sync "$main" && sleep 0.5 && xdotool key alt+f
sleep 1
shot menu
xdotool key Escape
dialog_from_main alt+f Down Return >/dev/null || fail "no save dialog"
sleep 1
shot save-dialog
saved() { [ -s "$work/张三/上载.RCF" ]; }
enter_path "$(windows_path "$work/张三/上载.RCF")" saved || fail "the upload was not saved"
cmp "$work/张三/上载.RCF" "$data/long_texts.rewrite.rcf" || fail "the upload is not the test file sent"

# A second instance with an argument brings the first back and ends.
xdotool windowminimize --sync "$main"
"$run_x" ./zi516.exe "$(windows_path "$work/张三/测试.RCF")" >"$work/second.log" 2>&1 || fail "the second instance failed"
window "$main_title" 20 >/dev/null || fail "the first instance was not brought back"
shot raised

xdotool windowactivate --sync "$main" && xdotool key alt+F4
for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
! kill -0 "$program" 2>/dev/null || fail "the program does not end"
trap - EXIT
cleanup

# The instrument kept the new firmware and the test file.
cd "$work"
"$run_x" "$cli" --device sim firmware check --exe "$(windows_path "$work/程序/zi516.exe")" >"$work/check.txt" 2>&1 ||
  fail "firmware check: $(cat "$work/check.txt")"
grep -q "up to date" "$work/check.txt" || fail "firmware check: $(cat "$work/check.txt")"
"$run_x" "$cli" --device sim upload "$(windows_path "$work/kept.rcf")" >"$work/upload.txt" 2>&1 ||
  fail "upload: $(cat "$work/upload.txt")"
cmp "$work/kept.rcf" "$data/long_texts.rewrite.rcf" || fail "the instrument did not keep the test file"
echo "passed; screenshots in $work/shots"
