#!/usr/bin/env bash
# Builds and runs the program. Without an attached instrument it uses the simulated one,
# unless ZI516_DEVICE says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${ZI516_DEVICE:-}" ]; then
  if ! grep -qsi 'HID_ID=0003:0000C251:00000516' /sys/class/hidraw/*/device/uevent; then
    echo "No ZI-516 attached: using the simulated instrument (ZI516_DEVICE=sim)."
    export ZI516_DEVICE=sim
  fi
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it under a virtual one, e.g. xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec ./build/src/app/zi516 "$@"
