#!/usr/bin/env bash
# Checks an installed tree: check_installed.sh PREFIX BUILT_ZI516
# PREFIX is where `cmake --install --strip` or the unpacked Debian package put the files
# (…/usr); BUILT_ZI516 the program of the build tree, for the firmware release it carries.
# Exactly the shipped files are there (no tool, test or benchmark), the desktop entry is
# valid, the icons are PNG files of their sizes, the manual pages render without a
# warning, and the stripped program still carries the build's firmware release.
set -euo pipefail
prefix=$1
built=$2
fail() {
  echo "check_installed: $*" >&2
  exit 1
}

sizes=(16 24 32 48 64 128 256)
expected=(bin/zi516 bin/zi516-cli lib/udev/rules.d/70-zi516.rules share/applications/zi516.desktop
          share/man/man1/zi516.1.gz share/man/man1/zi516-cli.1.gz
          share/doc/zi516/copyright share/doc/zi516/changelog.gz)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/zi516.png"); done
want=$(printf '%s\n' "${expected[@]}" | sort)
have=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$have" = "$want" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$have") || true)"

for exe in zi516 zi516-cli; do
  [ -x "$prefix/bin/$exe" ] || fail "bin/$exe is not executable"
  file -b "$prefix/bin/$exe" | grep -q 'ELF.*, stripped' || fail "bin/$exe is not a stripped executable"
done
cmp -s "$prefix/lib/udev/rules.d/70-zi516.rules" "$(dirname "$0")/../../resources/linux/70-zi516.rules" ||
  fail "the installed udev rule is not resources/linux/70-zi516.rules"

desktop-file-validate "$prefix/share/applications/zi516.desktop" || fail "the desktop entry does not validate"
for s in "${sizes[@]}"; do
  file -b "$prefix/share/icons/hicolor/${s}x${s}/apps/zi516.png" | grep -q "^PNG image data, $s x $s," ||
    fail "the ${s}x${s} icon is not a PNG of that size"
done

for page in zi516 zi516-cli; do
  warnings=$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
done

# zi516-cli looks for the release on the zi516 beside it, as a user's would.
summary() { grep -E '^(.*: package of|flash end:|checksum for)' <<<"$1" | sed 's/^.*: package of/package of/'; }
installed=$("$prefix/bin/zi516-cli" firmware package) || fail "the installed zi516 carries no firmware release"
reference=$("$prefix/bin/zi516-cli" firmware package "$built") || fail "$built carries no firmware release"
[ "$(summary "$installed")" = "$(summary "$reference")" ] ||
  fail "the installed zi516 carries another release than the build's:
$installed"
echo "check_installed: $prefix is complete; zi516 carries $(summary "$installed" | head -1)"
