#!/usr/bin/env bash
# Packs the Windows build: one folder with both programs and everything they load, as a zip and as
# a per-user NSIS installer made from the same folder.
#   windows/package.sh BUILD_DIR VERSION DIST_DIR
# The DLLs are found by following the programs' and plug-ins' imports, so the list never goes
# stale: those of the SDK and of MinGW's runtime are copied, Windows' own are left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=windows/sdk-versions.sh
source "$here/sdk-versions.sh"

build=$(cd "$1" && pwd)
version=$2
mkdir -p "$3"
dist=$(cd "$3" && pwd)
sdk=$(velmora_windows_sdk_dir)
name="velmora-passport-$version-win64"
stage="$build/package/$name"
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
dll_folders=("$sdk/bin" "$gcc_runtime" /usr/x86_64-w64-mingw32/lib)

rm -rf "$build/package"
mkdir -p "$stage"/{fonts,hunspell,platforms,styles,sqldrivers,translations}

# Where a DLL that a program imports lives among ours; nothing when it is one of Windows' own.
find_dll() {
  local dll=$1 folder file
  for folder in "${dll_folders[@]}"; do
    file=$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
    if [ -n "$file" ]; then
      echo "$file"
      return 0
    fi
  done
}

# Copies the DLLs that a binary imports, and theirs in turn, into the folder, each under its own
# file's name (an import may spell it in other letter case: Qt's PostgreSQL driver names LIBPQ.dll).
copy_imports() {
  local binary=$1 dll source name
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ {print $3}'); do
    source=$(find_dll "$dll")
    [ -n "$source" ] || continue
    name=$(basename "$source")
    [ -e "$stage/$name" ] && continue
    cp "$source" "$stage/$name"
    copy_imports "$stage/$name"
  done
}

install -m 644 "$build/velmora-passport.exe" "$build/ewz.exe" "$stage/"
install -m 644 "$sdk/plugins/platforms/qwindows.dll" "$stage/platforms/"
install -m 644 "$sdk/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# ewz import writes SQLite files through Qt's driver, which loads the SDK's SQLite DLL, and reaches
# PostgreSQL through Qt's driver, which loads libpq.dll (both come in with the drivers' imports).
install -m 644 "$sdk/plugins/sqldrivers/qsqlite.dll" "$sdk/plugins/sqldrivers/qsqlpsql.dll" \
  "$stage/sqldrivers/"
# The program's icons are PNG, which Qt Gui reads itself, so no image-format plug-in is needed.
install -m 644 "$build/translations/qtbase_ru.qm" "$stage/translations/"
# The spelling dictionaries; Hunspell's DLL comes in with the program's imports.
install -m 644 "$build"/hunspell/{ru_RU,en_US}.{aff,dic} "$stage/hunspell/"
# Wine's Tahoma (package fonts-wine), which the program loads where the system has no Tahoma (under
# Wine): the forms are laid out for its metrics, as on Linux, where the program uses the same files.
install -m 644 /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$stage/fonts/"
for binary in "$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll \
  "$stage"/sqldrivers/*.dll; do
  copy_imports "$binary"
done
# What the debugger alone needs stays out of the package.
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
# The licences and notices of the program and of everything shipped with it.
"$here/notices.sh" "$stage"
# README.txt in Windows' own form: UTF-8 with a byte-order mark, CR LF line ends.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/README.txt" |
  { printf '\xEF\xBB\xBF'; cat; } >"$stage/README.txt"

# The committee's guide to the database, which `ewz help import` points to, in the same form.
sed -e 's/$/\r/' "$here/../docs/database.md" | { printf '\xEF\xBB\xBF'; cat; } >"$stage/database.md"

zip="$dist/$name.zip"
rm -f "$zip"
(cd "$build/package" && zip -q -X -r -9 "$zip" "$name")
echo "wrote $zip ($(du -k "$zip" | cut -f1) KiB)"

# The installer's file list and its removal list, taken from the same folder.
files_nsh="$build/package/files.nsh"
{
  (cd "$stage" && find . -type f | sort | sed -e 's|^\./||') | while read -r file; do
    local_dir=$(dirname "$file")
    out='$INSTDIR'
    [ "$local_dir" != . ] && out="\$INSTDIR\\${local_dir//\//\\}"
    echo "SetOutPath \"$out\""
    echo "File \"$stage/$file\""
  done
} >"$files_nsh"
{
  (cd "$stage" && find . -type f | sort -r | sed -e 's|^\./||' -e 's|/|\\|g') |
    while read -r file; do echo "Delete \"\$INSTDIR\\$file\""; done
  (cd "$stage" && find . -type d ! -name . | sort -r | sed -e 's|^\./||' -e 's|/|\\|g') |
    while read -r dir; do echo "RMDir \"\$INSTDIR\\$dir\""; done
} >"$build/package/uninstall-files.nsh"

setup="$dist/$name-setup.exe"
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DOUTFILE="$setup" -DSTAGE="$stage" -DSIZE_KB="$size_kb" \
  -DFILES_NSH="$files_nsh" -DUNINSTALL_FILES_NSH="$build/package/uninstall-files.nsh" \
  -DICON="$here/../resources/windows/velmora-passport.ico" "$here/installer.nsi"
echo "wrote $setup ($(du -k "$setup" | cut -f1) KiB)"
