#!/usr/bin/env bash
# Writes the licences and notices of everything the Windows package ships into its folder: the
# program's own LICENSE.txt, NOTICE.txt (what is shipped, under which licence, where its source is),
# and licenses/ with each part's Debian copyright file, the full texts of the licences they name,
# and the changes made to the libraries' sources (windows/sdk-patches/).
#   windows/notices.sh STAGE_DIR
# Text files in Windows' own form (UTF-8 with a byte-order mark, CR LF), as README.txt is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=windows/sdk-versions.sh
source "$here/sdk-versions.sh"
stage=$1
sdk=$(velmora_windows_sdk_dir)
licenses="$stage/licenses"
rm -rf "$licenses"
mkdir -p "$licenses"

as_windows_text() {
  sed -e 's/\r$//' -e 's/$/\r/' "$1" | { printf '\xEF\xBB\xBF'; cat; } >"$2"
}

# The notices: SDK parts (Debian's copyright file of the source package each was built from), and
# what comes from this machine's own Debian packages (the MinGW runtime, Wine's Tahoma).
notice() {
  local file=$1 name=$2
  if [ ! -f "$file" ]; then
    echo "notices: $file is missing" >&2
    exit 1
  fi
  as_windows_text "$file" "$licenses/$name.txt"
}
notice "$sdk/share/doc/qt6-base/copyright" qt
notice "$sdk/share/doc/libjpeg-turbo/copyright" libjpeg-turbo
notice "$sdk/share/doc/libjpeg-turbo/README.ijg" libjpeg-turbo-README.ijg
notice "$sdk/share/doc/libjpeg-turbo/LICENSE.md" libjpeg-turbo-LICENSE
notice "$sdk/share/doc/libxml2/copyright" libxml2
notice "$sdk/share/doc/libxslt/copyright" libxslt
notice "$sdk/share/doc/sqlite3/copyright" sqlite
notice "$sdk/share/doc/libpq/copyright" libpq
notice "$sdk/share/doc/hunspell/copyright" hunspell
notice "$sdk/share/doc/hunspell-dictionaries/hunspell-ru/copyright" hunspell-ru
notice "$sdk/share/doc/hunspell-dictionaries/hunspell-en-us/copyright" hunspell-en-us
notice /usr/share/doc/fonts-wine/copyright tahoma-wine
notice /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright mingw-gcc-runtime
notice /usr/share/doc/mingw-w64-x86-64-dev/copyright mingw-w64-winpthreads
# The licences' full texts, which the copyright files refer to by name.
for text in GPL-2 GPL-3 LGPL-2.1 LGPL-3 MPL-1.1; do
  notice "/usr/share/common-licenses/$text" "$text"
done
# The changes made to the libraries' sources, which their licences ask to be given with them.
mkdir -p "$licenses/patches"
cp "$here"/sdk-patches/*.patch "$licenses/patches/"
if [ -f "$sdk/velmora-sdk.txt" ]; then
  as_windows_text "$sdk/velmora-sdk.txt" "$licenses/sources.txt"
fi
as_windows_text "$here/../LICENSE" "$stage/LICENSE.txt"
sed -e "s/@SDK_VERSION_SET@/$VELMORA_SDK_VERSION_SET/" "$here/NOTICE.txt" >"$licenses/.notice"
as_windows_text "$licenses/.notice" "$stage/NOTICE.txt"
rm "$licenses/.notice"
