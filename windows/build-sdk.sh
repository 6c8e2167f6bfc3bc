#!/usr/bin/env bash
# Cross-builds the Windows SDK that ./dev windows links against: Qt's qtbase (Core, Gui, Widgets,
# Sql with its SQLite and PostgreSQL drivers, Test and the Windows, offscreen and image-format
# plug-ins), libjpeg-turbo, libxml2, libxslt, SQLite, PostgreSQL's client library libpq and
# Hunspell, each from Debian bookworm's source package with Debian's patches and ours in
# windows/sdk-patches/, with MinGW-w64; and the Russian and US English Hunspell dictionaries from
# Debian's (architecture-independent) binary packages.
#   windows/build-sdk.sh              build every part missing from the SDK folder
#   windows/build-sdk.sh qt jpeg ...  build only the parts named (jpeg, xml2, xslt, sqlite, pq,
#                                     hunspell, dicts, qt)
# VELMORA_SDK_JOBS sets the number of parallel compile jobs (default: the number of cores).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=windows/sdk-versions.sh
source "$here/sdk-versions.sh"

prefix=$(velmora_windows_sdk_dir)
work="$prefix.build"
jobs=${VELMORA_SDK_JOBS:-$(nproc)}
all_parts=(jpeg xml2 xslt sqlite dicts pq hunspell qt)
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=("${all_parts[@]}")

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

apt_needs=(
  dpkg-dev cmake ninja-build perl nasm tcl make autoconf automake libtool patch
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  qt6-base-dev qt6-base-dev-tools
)

install_apt_needs() {
  local missing=()
  for p in "${apt_needs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry; add one for bookworm main from the machine's own mirror.
ensure_deb_src() {
  apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:' && return 0
  local uri
  # The mirror of a deb822 entry for bookworm itself, or else of a one-line entry.
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v RS= '
    /(^|\n)Types:[^\n]*deb/ && /(^|\n)Suites:[^\n]*bookworm( |\n|$)/ {
      if (match($0, /URIs: *[^ \n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/URIs: */, "", u); print u; exit }
    }')
  [ -n "$uri" ] || uri=$(awk '$1=="deb" && $3=="bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  if [ -z "$uri" ]; then
    echo "build-sdk: no Debian mirror found in the apt sources to add a deb-src entry for" >&2
    exit 1
  fi
  echo "Adding a deb-src entry for bookworm main ($uri)"
  as_root tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# Fetches and unpacks one source package (with Debian's patches applied) into $work/src/<part>,
# checking that it holds the expected upstream version. Prints the unpacked folder.
unpack_source() {
  local package=$1 upstream=$2
  local dir="$work/src/$package"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only "$package" >/dev/null 2>&1 ||
       { echo "build-sdk: apt-get source $package failed" >&2; exit 1; })
    local dsc version
    dsc=$(ls "$dir"/*.dsc)
    version=$(awk '/^Version:/{print $2}' "$dsc")
    case "$version" in
      "$upstream"* | *:"$upstream"*) ;;
      *) echo "build-sdk: $package is $version, expected upstream $upstream" >&2; exit 1 ;;
    esac
    dpkg-source --no-check -x "$dsc" "$dir/tree" >/dev/null
    echo "$package $version" >"$dir/.unpacked"
  fi
  echo "$dir/tree"
}

# Applies one of our patches to an unpacked source tree; a patch that no longer applies exactly
# (another upstream version) stops the build rather than leaving the change out.
apply_patch() {
  local tree=$1 name=$2
  [ -f "$tree/.velmora-$name" ] && return 0
  if ! patch -d "$tree" -p1 --forward --fuzz=0 --no-backup-if-mismatch -s <"$here/sdk-patches/$name"; then
    echo "build-sdk: windows/sdk-patches/$name no longer applies to $tree" >&2
    exit 1
  fi
  touch "$tree/.velmora-$name"
}

# Debian's copyright file of a source package (who holds the rights, under which licences), which
# the packaging puts beside the program with the licences' texts.
install_notice() {
  local src=$1 name=$2
  install -d "$prefix/share/doc/$name"
  install -m 644 "$src/debian/copyright" "$prefix/share/doc/$name/copyright"
}

cmake_build_install() {
  local source=$1 build=$2; shift 2
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_SDK="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON "$@"
  cmake --build "$build" --parallel "$jobs"
  cmake --install "$build"
}

build_jpeg() {
  local src; src=$(unpack_source libjpeg-turbo "1:$VELMORA_SDK_JPEG")
  cmake_build_install "$src" "$work/build/jpeg" \
    -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DREQUIRE_SIMD=ON
  # The decoder's module header, which Debian's development package installs too: the picture
  # decoder drives the library's own modules through it to reconstruct only the sampled pixels.
  install -m 644 "$src/jpegint.h" "$prefix/include/jpegint.h"
  install_notice "$src" libjpeg-turbo
}

build_xml2() {
  local src; src=$(unpack_source libxml2 "$VELMORA_SDK_XML2")
  # The program reads and writes UTF-8 only, so no iconv or ICU is needed.
  cmake_build_install "$src" "$work/build/xml2" \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF
  install_notice "$src" libxml2
}

build_xslt() {
  local src; src=$(unpack_source libxslt "$VELMORA_SDK_XSLT")
  cmake_build_install "$src" "$work/build/xslt" \
    -DLIBXSLT_WITH_CRYPTO=OFF -DLIBXSLT_WITH_PYTHON=OFF -DLIBXSLT_WITH_TESTS=OFF \
    -DLIBXSLT_WITH_PROGRAMS=OFF
  install_notice "$src" libxslt
}

build_sqlite() {
  local src; src=$(unpack_source sqlite3 "$VELMORA_SDK_SQLITE")
  # The amalgamation (one sqlite3.c) is generated by the source tree's own native build, then
  # compiled once for Windows with the options Debian builds its library with.
  local native="$work/build/sqlite-native"
  mkdir -p "$native"
  (cd "$native" && "$src/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
  local cc=x86_64-w64-mingw32-gcc-posix
  "$cc" -O2 -shared -o "$work/build/libsqlite3-0.dll" "$native/sqlite3.c" \
    -DSQLITE_API='__declspec(dllexport)' -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
    -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_RTREE -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_UNLOCK_NOTIFY \
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_THREADSAFE=1 \
    -Wl,--out-implib,"$work/build/libsqlite3.dll.a"
  install -d "$prefix/bin" "$prefix/lib" "$prefix/include"
  install -m 755 "$work/build/libsqlite3-0.dll" "$prefix/bin/"
  install -m 644 "$work/build/libsqlite3.dll.a" "$prefix/lib/"
  install -m 644 "$native/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/"
  install_notice "$src" sqlite3
}

build_hunspell() {
  local src; src=$(unpack_source hunspell "$VELMORA_SDK_HUNSPELL")
  apply_patch "$src" hunspell-wide-paths.patch
  local build="$work/build/hunspell"
  rm -rf "$build" && mkdir -p "$build"
  # Only the library: the command-line tools need readline and ncurses.
  (cd "$build" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
    --enable-shared --disable-static --disable-nls --without-ui --without-readline >/dev/null &&
    make -C src/hunspell -j"$jobs" >/dev/null && make -C src/hunspell install >/dev/null)
  install -d "$prefix/lib/pkgconfig"
  sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${exec_prefix}/lib|" \
    -e "s|@includedir@|\${prefix}/include|; s|@VERSION@|$VELMORA_SDK_HUNSPELL|" \
    -e "s|@HUNSPELL_VERSION_MAJOR@.@HUNSPELL_VERSION_MINOR@|${VELMORA_SDK_HUNSPELL%.*}|" \
    "$src/hunspell.pc.in" >"$prefix/lib/pkgconfig/hunspell.pc"
  install_notice "$src" hunspell
}

# PostgreSQL's client library alone (libpq.dll and its headers), for Qt's PostgreSQL driver. No
# OpenSSL, GSSAPI or LDAP: connections are plain TCP, with the password sent as SCRAM or MD5 as
# the server asks, never in the clear unless the server asks for that.
build_pq() {
  local src; src=$(unpack_source "postgresql-${VELMORA_SDK_PQ%%.*}" "$VELMORA_SDK_PQ")
  local build="$work/build/pq"
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
    CC=x86_64-w64-mingw32-gcc-posix --without-readline --without-zlib --without-icu \
    --without-openssl --without-gssapi --without-ldap --disable-nls >/dev/null &&
    make -C src/include -j"$jobs" >/dev/null &&
    make -C src/common -j"$jobs" >/dev/null && make -C src/port -j"$jobs" >/dev/null &&
    make -C src/interfaces/libpq -j"$jobs" all-lib >/dev/null &&
    # The check that the library calls no exit() reads the DLL with the build system's nm, which
    # reads no Windows DLL; the library is the same that Debian checks on Linux.
    touch src/interfaces/libpq/libpq-refs-stamp &&
    make -C src/include install >/dev/null && make -C src/interfaces/libpq install >/dev/null)
  install_notice "$src" libpq
}

# The dictionaries that Debian's office suites use, as Debian packs them (data only).
build_dicts() {
  local dir="$work/src/dicts"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get download "hunspell-ru=1:$VELMORA_SDK_DICT_RU-*" \
    "hunspell-en-us=1:$VELMORA_SDK_DICT_EN-*" >/dev/null 2>&1 ||
    { echo "build-sdk: apt-get download of the dictionaries failed" >&2; exit 1; })
  local deb
  for deb in "$dir"/*.deb; do
    dpkg-deb -x "$deb" "$dir/tree"
    echo "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" >>"$dir/.unpacked"
  done
  install -d "$prefix/share/hunspell"
  install -m 644 "$dir"/tree/usr/share/hunspell/ru_RU.aff "$dir"/tree/usr/share/hunspell/ru_RU.dic \
    "$dir"/tree/usr/share/hunspell/en_US.aff "$dir"/tree/usr/share/hunspell/en_US.dic \
    "$prefix/share/hunspell/"
  install -d "$prefix/share/doc/hunspell-dictionaries"
  cp -r "$dir"/tree/usr/share/doc/. "$prefix/share/doc/hunspell-dictionaries/"
}

build_qt() {
  local src; src=$(unpack_source qt6-base "$VELMORA_SDK_QT")
  apply_patch "$src" qt-no-settings.patch
  # Debian's tarball has no src/3rdparty/wintab, hence no tablet events, and no bundled SQLite,
  # hence the SDK's own SQLite DLL for the SQL module's driver; the Windows platform
  # plug-in of this release needs desktop OpenGL. Qt's bundled image, font and regex libraries keep
  # the SDK independent of the other parts. The host tools (moc, rcc, uic) are Debian's.
  cmake_build_install "$src" "$work/build/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DINPUT_opengl=desktop -DFEATURE_opengl_desktop=ON \
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" \
    -DFEATURE_sql_psql=ON -DPostgreSQL_INCLUDE_DIR="$prefix/include" \
    -DPostgreSQL_LIBRARY="$prefix/lib/libpq.a" \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF \
    -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF
  install_notice "$src" qt6-base
}

install_apt_needs
ensure_deb_src
mkdir -p "$prefix/share/velmora" "$work"
# The SDK keeps its own copy of the toolchain file, so it does not depend on a checkout.
toolchain="$prefix/share/velmora/mingw-w64-x86_64.cmake"
cp "$here/mingw-w64-x86_64.cmake" "$toolchain"

for part in "${parts[@]}"; do
  [ -f "$work/$part.done" ] && continue
  start=$(date +%s)
  echo "== building $part"
  "build_$part"
  echo "== $part built in $(($(date +%s) - start)) s"
  touch "$work/$part.done"
done

for part in "${all_parts[@]}"; do
  [ -f "$work/$part.done" ] || exit 0
done
{
  echo "Windows SDK $VELMORA_SDK_VERSION_SET"
  cat "$work"/src/*/.unpacked
  x86_64-w64-mingw32-g++-posix --version | head -1
} >"$prefix/velmora-sdk.txt.new"
rm -rf "$work"
mv "$prefix/velmora-sdk.txt.new" "$prefix/velmora-sdk.txt"
echo "Windows SDK ready in $prefix"
