# Qt for Windows (sourced by scripts/windows-deps.sh): Core, Gui, Widgets, Network, Test and
# the Windows platform plugin, as DLLs, from Debian's qt6-base source with only its security
# patches (the Linux and packaging patches are of no use for Windows). A change to this
# file builds Qt anew (18 minutes cold on two idle cores).
qt_version=6.4.2

# qt_fetch SRC: Debian's source package, unpacked and patched into SRC/qtbase.
qt_fetch() {
  local src=$1
  rm -rf "$src"
  mkdir -p "$src"
  cd "$src"
  apt-get source --download-only qt6-base
  ls qt6-base_"$qt_version"*.dsc
  dpkg-source --skip-patches -x qt6-base_"$qt_version"*.dsc qtbase
  for p in cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff cve-2023-24607.patch; do
    echo "applying $p"
    patch -d qtbase -p1 --forward --batch <qtbase/debian/patches/"$p"
  done
}

# qt_configure SRC BUILD PREFIX TOOLCHAIN LAUNCHER-ARGS...
# -no-feature-directwrite3 avoids an upstream link error in qwindows.dll; tabletevent needs
# the wintab header that Debian's source leaves out.
qt_configure() {
  local src=$1 build=$2 prefix=$3 toolchain=$4
  shift 4
  rm -rf "$build"
  mkdir -p "$build"
  cd "$build"
  "$src/qtbase/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
    -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-feature-vulkan -no-feature-sql -no-feature-concurrent \
    -no-feature-xml -no-feature-printsupport -no-feature-tabletevent \
    -no-feature-direct2d -no-feature-directwrite3 \
    -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype -qt-libpng -no-libjpeg -no-openssl \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@"
}
