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

# Each side is run RUNS times, taking turns so that both meet the same load; the medians are
# printed: wall seconds, the cores kept busy ((user + sys) / wall) and the context switches that
# the threads made waiting (voluntary) and being put aside (involuntary). ewz is also run pinned
# to 8 cores: on all of them it should take at most 0.6 times that wall time. Both exit 1 when a
# file fails, which is no error here.
runs=${RUNS:-7}
results=$(mktemp)
trap 'rm -f "$list" "$results"' EXIT
measure() {  # label, command...
  /usr/bin/time -a -o "$results" -f "$1 %e %U %S %w %c" "${@:2}" > /dev/null 2>&1 || true
}
cd "$folder"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$runs"); do
  measure xmllint sh -c "xargs -P$cores -n $share xmllint --noout --nonet --schema '$schema' < '$list' 2>/dev/null"
  measure "ewz-$cores" "$ewz" check .
  measure ewz-8 taskset -c 0-7 "$ewz" check .
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v runs="$runs" '
  function median(label, column,   n, i, j, v, values, parts) {
    n = 0
    for (i = 1; i <= count; i++) {
      split(rows[i], parts, " ")
      if (parts[1] != label) continue
      v = parts[column] + 0
      for (j = ++n; j > 1 && values[j - 1] > v; j--) values[j] = values[j - 1]
      values[j] = v
    }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  { rows[++count] = $0; cores_used[$1] = 1 }
  END {
    printf "medians of %d runs   wall s   cores used   voluntary   involuntary switches\n", runs
    for (label in cores_used) {
      wall[label] = median(label, 2)
      printf "  %-9s %10.2f %12.1f %11d %13d\n", label, wall[label], (median(label, 3) + median(label, 4)) / wall[label], median(label, 5), median(label, 6)
    }
    for (label in cores_used) if (label ~ /^ewz-/ && label != "ewz-8") all = label
    printf "ewz against xmllint: %.2fx faster; %s against ewz-8: %.2f of its wall time\n", wall["xmllint"] / wall[all], all, wall[all] / wall["ewz-8"]
  }' "$results"
