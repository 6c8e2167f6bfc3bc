#!/usr/bin/env bash
# Times `ewz site` of 10,000 realistic passports, from the folder and from the database (SQLite
# and PostgreSQL), against `ewz export --db` of the same database, with each run's peak memory.
# The target: each site within 3 times the export of its database, memory flat (the peak of 1,000
# passports' site about that of 10,000). PostgreSQL is a throw-away cluster, as in import_bench.sh.
#   bench/site_bench.sh [BUILD_DIR] [FOLDER] [COUNT]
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

seconds() {  # label, command...: prints the label's line, leaves the wall seconds in $wall
  rm -rf "$work/site"
  /usr/bin/time -f "%e %M" -o "$work/time" "${@:2}" >/dev/null 2>"$work/err" || true
  read -r wall peak < "$work/time"
  printf '%-28s %7.2f s wall, peak %7d KiB\n' "$1" "$wall" "$peak"
}
cd "$folder"
echo "importing into SQLite and PostgreSQL ..."
"$ewz" import . --db "$work/festival.sqlite" >/dev/null 2>"$work/err" || { tail -3 "$work/err"; exit 2; }
"$ewz" import . --db "$uri" >/dev/null 2>"$work/err" || { tail -3 "$work/err"; exit 2; }
# A tenth of the folder, for the memory: the site of 1,000 passports against 10,000.
mkdir -p "$work/tenth"
find . -maxdepth 1 -name '*.ewz.xml' -print0 | sort -z > "$work/files"
head -z -n $((count / 10)) "$work/files" | xargs -0 cp -t "$work/tenth/"

missed=0
check() {  # label, site seconds, export seconds
  if awk -v s="$2" -v e="$3" 'BEGIN { exit !(s > 3 * e) }'; then
    echo "missed: $1 took $2 s, more than 3 times export --db ($3 s)"
    missed=1
  fi
}
seconds "export --db SQLite" "$ewz" export --db "$work/festival.sqlite" --works "$work/w.csv" --people "$work/p.csv"
export_sqlite=$wall
seconds "site --db SQLite" "$ewz" site --db "$work/festival.sqlite" -o "$work/site"
check "site --db SQLite" "$wall" "$export_sqlite"
seconds "site --db SQLite --public" "$ewz" site --db "$work/festival.sqlite" -o "$work/site" --public
seconds "export --db PostgreSQL" "$ewz" export --db "$uri" --works "$work/w.csv" --people "$work/p.csv"
export_postgres=$wall
seconds "site --db PostgreSQL" "$ewz" site --db "$uri" -o "$work/site"
check "site --db PostgreSQL" "$wall" "$export_postgres"
seconds "site of the files" "$ewz" site . -o "$work/site"
check "site of the files" "$wall" "$export_sqlite"
seconds "site of a tenth of the files" "$ewz" site "$work/tenth" -o "$work/site"
exit $missed
