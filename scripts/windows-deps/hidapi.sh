# hidapi's Windows backend (sourced by scripts/windows-deps.sh): windows/hid.c from Debian's
# hidapi source, as a static library with its headers. A change to this file, or to a patch
# beside it (hidapi-*.patch, applied in name order), builds it anew (seconds).
hidapi_version=0.13.1

# hidapi_fetch SRC: Debian's source package, unpacked into SRC/hidapi, with our patches.
hidapi_fetch() {
  local src=$1 here=$2 p
  rm -rf "$src"
  mkdir -p "$src"
  cd "$src"
  apt-get source --download-only hidapi
  ls hidapi_"$hidapi_version"-*.dsc
  dpkg-source --skip-patches -x hidapi_"$hidapi_version"-*.dsc hidapi
  for p in "$here"/hidapi-*.patch; do
    [ -f "$p" ] || continue
    echo "applying $(basename "$p")"
    patch -d hidapi -p1 --forward --batch <"$p"
  done
}

# hidapi_build SRC PREFIX TRIPLE
hidapi_build() {
  local src=$1 prefix=$2 triple=$3
  mkdir -p "$prefix/include/hidapi" "$prefix/lib"
  "$triple"-gcc-posix -O2 -c "$src/hidapi/windows/hid.c" -I"$src/hidapi/hidapi" \
    -I"$src/hidapi/windows" -o "$src/hid.o"
  "$triple"-ar rcs "$prefix/lib/libhidapi.a" "$src/hid.o"
  cp "$src/hidapi/hidapi/hidapi.h" "$src/hidapi/windows/hidapi_winapi.h" "$prefix/include/hidapi/"
}
