#!/usr/bin/env bash
# Times `ewz import` of 10,000 realistic passports into a new SQLite file and into PostgreSQL, and
# a second import of the unchanged folder into each, against `ewz export` of the same folder; gives
# each run's peak memory. PostgreSQL is a throw-away cluster of this machine's server, started here
# in a temporary folder (owned by nobody when run as root) and removed at the end.
#   bench/import_bench.sh [BUILD_DIR] [FOLDER] [COUNT]
# Needs GNU time (package time) and PostgreSQL's server (./dev installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
folder=${2:-${TMPDIR:-/tmp}/velmora-check-bench}
count=${3:-10000}
ewz=$PWD/$build/ewz

[ -x /usr/bin/time ] || { echo "GNU time is missing: apt-get install time" >&2; exit 2; }
[ -x "$ewz" ] && [ -x "$build/bench/make_passports" ] || { echo "build $build first" >&2; exit 2; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "no PostgreSQL server: apt-get install postgresql" >&2; exit 2; }

if [ "$(find "$folder" -maxdepth 1 -name '*.ewz.xml' 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$folder"
  echo "writing $count passports into $folder ..."
  "$build/bench/make_passports" "$folder" "$count"
fi
echo "$count passports, $(du -sh "$folder" | cut -f1) in all, $(nproc) cores"
cat "$folder"/*.ewz.xml > /dev/null

work=$(mktemp -d)
owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  owner=(runuser -u nobody --)
fi
cleanup() {
  "${owner[@]}" "$bin/pg_ctl" -D "$work/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"${owner[@]}" "$bin/initdb" -D "$work/data" -U bench --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${owner[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" \
  -o "-k $work -c listen_addresses=" -w start >/dev/null
"${owner[@]}" "$bin/createdb" -h "$work" -U bench festival
uri="postgresql://bench@/festival?host=$work"

run() {  # label, command...
  /usr/bin/time -f "$1  %e s wall, %U s user, %S s sys, peak %M KiB" "${@:2}" >/dev/null 2>"$work/err" ||
    true
  tail -1 "$work/err"
}
cd "$folder"
run "export                " "$ewz" export . --works "$work/works.csv" --people "$work/people.csv"
run "import SQLite, new    " "$ewz" import . --db "$work/festival.sqlite"
run "import SQLite, again  " "$ewz" import . --db "$work/festival.sqlite"
run "import PostgreSQL, new" "$ewz" import . --db "$uri"
run "import PostgreSQL, again" "$ewz" import . --db "$uri"
