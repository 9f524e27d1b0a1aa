#!/usr/bin/env bash
# Builds the Debian package from the default build (build/, built by scripts/build.sh) and
# checks it: lintian finds no error, and the package unpacked into a fresh root holds
# exactly the shipped files, with a valid desktop entry and a program that still carries
# its firmware release (tests/package/check_installed.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config build/CPackConfig.cmake -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
debs=("$work"/zi516_*.deb)
deb=${debs[0]}
echo "check-package: $(basename "$deb")"
# Warnings are shown, errors fail the check.
status=0
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ $status -eq 0 ] || { echo "check-package: lintian reports errors" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/root"
bash tests/package/check_installed.sh "$work/root/usr" build/src/app/zi516
