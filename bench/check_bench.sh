#!/usr/bin/env bash
# Times `ewz check` on a folder of 10,000 realistic passports against xmllint validating the same
# files with the schema, run by xargs on every core with an equal share of the files each.
#   bench/check_bench.sh [BUILD_DIR] [FOLDER] [COUNT]
# Needs xmllint (libxml2-utils). The folder is made once by make_passports and then reused.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
folder=${2:-${TMPDIR:-/tmp}/velmora-check-bench}
count=${3:-10000}
schema=$PWD/resources/passport.xsd
ewz=$PWD/$build/ewz

command -v xmllint >/dev/null || { echo "xmllint is missing: apt-get install libxml2-utils" >&2; exit 2; }
[ -x "$ewz" ] && [ -x "$build/bench/make_passports" ] || { echo "build $build first" >&2; exit 2; }

if [ "$(find "$folder" -maxdepth 1 -name '*.ewz.xml' 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$folder"
  echo "writing $count passports into $folder ..."
  "$build/bench/make_passports" "$folder" "$count"
fi
echo "$count passports, $(du -sh "$folder" | cut -f1) in all, $(nproc) cores"

cores=$(nproc)
share=$(( (count + cores - 1) / cores ))
list=$(mktemp)
trap 'rm -f "$list"' EXIT
(cd "$folder" && find . -maxdepth 1 -name '*.ewz.xml' | sort) > "$list"
# Read every file once, so that neither run is the first to take them from the disk.
cat "$folder"/*.ewz.xml > /dev/null

# One run of each, wall and processor seconds; both exit 1 when a file fails, which is no error here.
run() {  # label, shell command
  local TIMEFORMAT="$1  %R s wall, %U s user, %S s sys"
  time sh -c "$2" || true
}
cd "$folder"
run xmllint "xargs -P$cores -n $share xmllint --noout --nonet --schema '$schema' < '$list' 2>/dev/null"
run "ewz    " "'$ewz' check . > /dev/null"
