#!/usr/bin/env bash
# Times `ewz import` of 10,000 realistic passports into a new SQLite file and into PostgreSQL, and
# a second import of the unchanged folder into each, against `ewz export` of the same folder; gives
# each run's peak memory and, for SQLite, the peak disk use of the database file and its journal
# or log together, sampled while it runs, against the size of the finished file. PostgreSQL is a
# throw-away cluster of this machine's server, started here in a temporary folder (owned by nobody
# when run as root) and removed at the end.
#   bench/import_bench.sh [BUILD_DIR] [FOLDER] [COUNT]
#   bench/import_bench.sh build "" 50000        # 50,000 passports (1.8 GB) in a folder of their own
# EWZ=/path/to/ewz times another build of ewz on the same folder (make_passports comes from
# BUILD_DIR all the same). Needs GNU time (package time) and PostgreSQL's server (./dev installs
# it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${3:-10000}
folder=${2:-}
if [ -z "$folder" ]; then
  # 10,000 is the folder that bench/check_bench.sh uses too.
  folder=${TMPDIR:-/tmp}/velmora-check-bench
  [ "$count" -eq 10000 ] || folder=$folder-$count
fi
ewz=${EWZ:-$PWD/$build/ewz}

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
# Read once, so that every run finds the files in memory.
find "$folder" -maxdepth 1 -name '*.ewz.xml' -print0 | xargs -0 cat > /dev/null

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
sqlite=$work/festival.sqlite

# The bytes of the SQLite file and whatever lies beside it (journal, log, shared memory).
sqlite_bytes() {
  local total=0 size
  for size in $(stat -c %s "$sqlite" "$sqlite"-journal "$sqlite"-wal "$sqlite"-shm 2>/dev/null); do
    total=$((total + size))
  done
  echo "$total"
}

run() {  # label, command...
  /usr/bin/time -f "$1  %e s wall, %U s user, %S s sys, peak %M KiB" "${@:2}" >/dev/null 2>"$work/err" &
  local pid=$! peak=0 bytes
  while kill -0 "$pid" 2>/dev/null; do
    bytes=$(sqlite_bytes)
    [ "$bytes" -le "$peak" ] || peak=$bytes
    sleep 0.01
  done
  wait "$pid" || true
  local line
  line=$(tail -1 "$work/err")
  if [[ "$1" == *SQLite* ]]; then
    local file left
    file=$(stat -c %s "$sqlite")
    left=$(($(sqlite_bytes) - file))
    line+=$(awk -v p="$peak" -v f="$file" -v l="$left" 'BEGIN {
      printf ", disk peak %.0f MB = %.2f x the file (%.0f MB), %.1f MB left beside it", p / 1e6, p / f, f / 1e6, l / 1e6 }')
  fi
  echo "$line"
}
cd "$folder"
run "export                " "$ewz" export . --works "$work/works.csv" --people "$work/people.csv"
run "import SQLite, new    " "$ewz" import . --db "$sqlite"
run "import SQLite, again  " "$ewz" import . --db "$sqlite"
run "import PostgreSQL, new" "$ewz" import . --db "$uri"
run "import PostgreSQL, again" "$ewz" import . --db "$uri"
