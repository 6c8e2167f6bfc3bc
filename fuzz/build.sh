#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build-fuzz/, outside the main build.
#   fuzz/build.sh             build only
#   fuzz/build.sh run [SECS]  build, then run each target for SECS seconds (default 60) on its
#                             corpus in fuzz/corpus-<target>/, seeded from fuzz/seeds/<target>/
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS
       -Isrc/core $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core))
core=(src/core/Base64.cpp src/core/CodePages.cpp src/core/Md5.cpp src/core/ParticipantId.cpp)

targets=(Base64Decode ParticipantId CodePages)
for target in "${targets[@]}"; do
  clang++ "${flags[@]}" "fuzz/${target}_fuzz.cpp" "${core[@]}" "${libs[@]}" -o "$out/${target}_fuzz"
  echo "built $out/${target}_fuzz"
done

if [ "${1:-}" = "run" ]; then
  seconds=${2:-60}
  for target in "${targets[@]}"; do
    corpus="fuzz/corpus-$target"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$target" ] && seeds=("fuzz/seeds/$target")
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$out/${target}_fuzz" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/$target-" \
      "$corpus" "${seeds[@]}"
  done
fi
