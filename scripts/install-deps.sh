#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Does nothing when all are present; never prompts.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  qt6-tools-dev libqt6opengl6-dev  # the Qt Designer plugin (Qt6Designer's CMake files need OpenGL's)
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libhidapi-dev libudev-dev
  umockdev libumockdev-dev
  fonts-wqy-microhei fonts-dejavu-core fonts-arphic-uming
  xvfb xauth openbox x11-utils xdotool imagemagick
  g++-mingw-w64-x86-64-posix wine64 locales nsis
  dpkg-dev fakeroot file lintian desktop-file-utils groff-base
  patch  # scripts/windows-deps.sh: Debian's patches to the sources it builds for Windows
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Windows tests run Wine in a Chinese locale (code page 936).
if ! locale -a 2>/dev/null | grep -qx 'zh_CN.utf8'; then
  echo "Generating the locale zh_CN.UTF-8"
  $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
