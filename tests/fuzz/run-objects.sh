#!/usr/bin/env bash
# A short fuzz run of the drawing-object record reader with libFuzzer (clang
# from Debian), seeded with the records the round-trip test writes.
#   tests/fuzz/run-objects.sh [seconds]   a timed run, default 60
#   tests/fuzz/run-objects.sh --ci        a fixed, repeatable run (seed 1, 200000 inputs)
set -euo pipefail
cd "$(dirname "$0")/../.."
limit=(-max_total_time="${1:-60}")
[ "${1:-}" = "--ci" ] && limit=(-seed=1 -runs=200000)
need=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
out=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out" -G Ninja -DKERFLINE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DKERFLINE_BUILD_TESTS=OFF -DKERFLINE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" >/dev/null
cmake --build "$out" --target objects_fuzz
mkdir -p "$out/objects-corpus"
cp tests/fuzz/objects-seeds/* "$out/objects-corpus/"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$out/tests/fuzz/objects_fuzz" "${limit[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" \
  "$out/objects-corpus" 2>&1 | tail -n 5
