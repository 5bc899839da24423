#!/usr/bin/env bash
# A short fuzz run of the RTF reader with libFuzzer (clang from Debian),
# built through CMake in build-fuzz/.
#   tests/fuzz/run.sh [seconds]   a timed run, default 60
#   tests/fuzz/run.sh --ci        a fixed, repeatable run (seed 1, 200000 inputs)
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
cmake -S . -B "$out" -G Ninja -DKERFLINE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DKERFLINE_BUILD_TESTS=OFF -DKERFLINE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" --target rtf_fuzz
mkdir -p "$out/corpus"
# Seeds: what the writer makes and what other programs write.
printf '{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Kerfline \\u233?t\\u233?;}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc{\\f0\\fs240\\cf1 .ADAM/}\\par}' > "$out/corpus/seed1.rtf"
printf '{\\rtf1{\\*\\generator x;}\\uc1\\u8364?\\'"'"'e9{\\b bold}\\line\\tab\\bin3 abc}' > "$out/corpus/seed2.rtf"
"$out/rtf_fuzz" "${limit[@]}" -max_len=4096 -timeout=5 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" \
  "$out/corpus" 2>&1 | tail -n 5
