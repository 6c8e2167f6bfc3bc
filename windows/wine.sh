#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, with the SDK's and MinGW's DLLs on its path, the
# SDK's Qt plug-ins, Wine's own fonts for Qt's offscreen platform and no Wine diagnostics. CTest
# uses it as the emulator of the cross build.
#   windows/wine.sh PROGRAM.exe [ARGUMENTS...]
# WINEPREFIX defaults to a prefix of our own in the user's cache folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=windows/sdk-versions.sh
source "$here/sdk-versions.sh"

# A Unix folder as Wine's Z: drive shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

sdk=$(velmora_windows_sdk_dir)
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="$(windows_path "$sdk/bin");$(windows_path "$gcc_runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(windows_path "$sdk/plugins")}
# Qt Test and qDebug write to the standard streams, not to the debugger, which Wine hides.
export QT_FORCE_STDERR_LOGGING=${QT_FORCE_STDERR_LOGGING:-1}
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-$(windows_path /usr/share/wine/fonts)}
# Wine keeps QT_* variables from Windows programs (they are meant for its own host side) and hands
# over WINEQT_* under the QT_ name instead.
while IFS='=' read -r variable _; do
  export "WINE$variable=${!variable}"
done < <(env | grep -E '^QT_[A-Za-z0-9_]*=')
# A program in the folder that VELMORA_WINE_DRIVE_C names ("UNIX_FOLDER=C:\FOLDER", a link in the
# prefix's drive C:) runs from drive C:, as an installed program does, not from Wine's Z: drive.
if [ -n "${VELMORA_WINE_DRIVE_C:-}" ] && [ $# -gt 0 ]; then
  unix_folder=${VELMORA_WINE_DRIVE_C%%=*}
  case "$1" in
    "$unix_folder"/*)
      program=${1#"$unix_folder"/}
      shift
      set -- "${VELMORA_WINE_DRIVE_C#*=}\\${program//\//\\}" "$@"
      ;;
  esac
fi
mkdir -p "$(dirname "$WINEPREFIX")"
# Debian's wine64 package keeps its loader out of PATH.
exec /usr/lib/wine/wine64 "$@"
