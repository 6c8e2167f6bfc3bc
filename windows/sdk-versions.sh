# The upstream versions the Windows SDK is built from (Debian bookworm's source packages) and the
# folder it is cached in. Sourced by ./dev and windows/build-sdk.sh.
VELMORA_SDK_QT=6.4.2
VELMORA_SDK_JPEG=2.1.5
VELMORA_SDK_XML2=2.9.14
VELMORA_SDK_XSLT=1.1.35
VELMORA_SDK_SQLITE=3.40.1
VELMORA_SDK_HUNSPELL=1.7.1
# PostgreSQL's client library, from the source package postgresql-<major>.
VELMORA_SDK_PQ=15.18
# The dictionaries are Debian's architecture-independent binary packages, unpacked as they are.
VELMORA_SDK_DICT_RU=7.5.0
VELMORA_SDK_DICT_EN=2020.12.07
# Raised whenever the build recipe changes in a way that needs a new SDK.
VELMORA_SDK_RECIPE=4
VELMORA_SDK_VERSION_SET="qt-${VELMORA_SDK_QT}_jpeg-${VELMORA_SDK_JPEG}_xml2-${VELMORA_SDK_XML2}_xslt-${VELMORA_SDK_XSLT}_sqlite-${VELMORA_SDK_SQLITE}_pq-${VELMORA_SDK_PQ}_hunspell-${VELMORA_SDK_HUNSPELL}_dict-${VELMORA_SDK_DICT_RU}-${VELMORA_SDK_DICT_EN}_r${VELMORA_SDK_RECIPE}"

# Where the SDK lives: $VELMORA_WINDOWS_SDK when set, else the user's cache folder.
velmora_windows_sdk_dir() {
  if [ -n "${VELMORA_WINDOWS_SDK:-}" ]; then
    echo "$VELMORA_WINDOWS_SDK"
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/velmora/windows-sdk/$VELMORA_SDK_VERSION_SET"
  fi
}

# The file written last by a finished SDK build.
velmora_windows_sdk_complete() {
  [ -f "$(velmora_windows_sdk_dir)/velmora-sdk.txt" ]
}
