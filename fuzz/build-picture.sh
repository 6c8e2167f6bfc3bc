#!/usr/bin/env bash
# Builds the picture codec's libFuzzer target with clang, ASan and UBSan into build-fuzz/.
#   fuzz/build-picture.sh             build only
#   fuzz/build-picture.sh run [SECS]  build, then run it for SECS seconds (default 300) on
#                                     fuzz/corpus-PictureCodec/, seeded from fuzz/seeds/PictureCodec/
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-fuzz
target=PictureCodec
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS
       -Isrc/core $(pkg-config --cflags Qt6Core))
libs=($(pkg-config --libs Qt6Core) -ljpeg)
core=(src/core/PictureCodec.cpp src/core/PictureExif.cpp src/core/PictureGeometry.cpp
      src/core/AppError.cpp)
clang++ "${flags[@]}" "fuzz/${target}_fuzz.cpp" "${core[@]}" "${libs[@]}" -o "$out/${target}_fuzz"
echo "built $out/${target}_fuzz"

if [ "${1:-}" = "run" ]; then
  seconds=${2:-300}
  corpus="fuzz/corpus-$target"
  mkdir -p "$corpus"
  # A dictionary of JPEG markers helps the mutator reach the header paths.
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$out/${target}_fuzz" \
    -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 -timeout=10 \
    -dict=fuzz/$target.dict -artifact_prefix="$out/$target-" "$corpus" "fuzz/seeds/$target"
fi
