#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own with a real window manager
# (openbox), so the test sees what a window manager does to windows: frames, placement.
# Exits 77 (skipped) when Xvfb, openbox or xprop is missing.
set -euo pipefail
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null || ! command -v xprop >/dev/null; then
  echo "Xvfb, openbox or xprop missing (scripts/install-deps.sh installs them): skipped"
  exit 77
fi
work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${ZI516_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# The waits below end as soon as the server or window manager is ready; their long limits
# only matter on a loaded machine, where both can take many seconds to come up.
for _ in $(seq 1200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# The window manager lists what it supports on the root window once it manages the screen;
# Qt reads that list once, so the program may start only after it is complete.
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_FRAME_EXTENTS'; }
# openbox gives up when it cannot reach a server that is still coming up: start it again.
for _ in 1 2 3; do
  openbox --sm-disable >>"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 600); do
    wm_ready && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  wm_ready && break
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  wm=""
done
wm_ready || { cat "$work/openbox.log"; echo "openbox did not start"; exit 1; }
# A Linux program draws through xcb; a Windows one under Wine keeps its own platform.
case "${QT_QPA_PLATFORM:-}" in
  windows*) ;;
  *) export QT_QPA_PLATFORM=xcb ;;
esac
"$@"
