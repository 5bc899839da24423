#!/usr/bin/env bash
# A short fuzz run of the RTF reader with libFuzzer (clang from Debian).
#   tests/fuzz/run.sh [seconds]   a timed run, default 60
#   tests/fuzz/run.sh --ci        a fixed, repeatable run (seed 1, 200000 inputs)
set -euo pipefail
cd "$(dirname "$0")/../.."
limit=(-max_total_time="${1:-60}")
[ "${1:-}" = "--ci" ] && limit=(-seed=1 -runs=200000)
if ! command -v clang++-14 >/dev/null || [ ! -e /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null
fi
out=build-fuzz
mkdir -p "$out/corpus"
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform \
  tests/fuzz/rtf_fuzz.cpp platform/RichText.cpp platform/SysBase.cpp -o "$out/rtf_fuzz"
# Seeds: what the writer makes and what other programs write.
printf '{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Kerfline;}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc{\\f0\\fs240\\cf1 .ADAM/}\\par}' > "$out/corpus/seed1.rtf"
printf '{\\rtf1{\\*\\generator x;}\\uc1\\u8364?\\'"'"'e9{\\b bold}\\line\\tab\\bin3 abc}' > "$out/corpus/seed2.rtf"
"$out/rtf_fuzz" "${limit[@]}" -max_len=4096 -timeout=5 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" \
  "$out/corpus" 2>&1 | tail -n 5
