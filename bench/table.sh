#!/usr/bin/env bash
# Every row of the performance table in one run: each bench times ours and
# plain Qt (or the other side it names) in interleaved pairs and prints its
# rows; this collects them into one Markdown table, each ratio with its
# spread and its goal. The benches' own output goes to LOG.
#
#   bench/table.sh [BUILD_DIR] [--quick] [--log LOG]
#
# --quick: fewer pairs (a first look; not for the figures that are quoted).
# Needs a build with the benches (BUILD_DIR/bench, default build/) and, for
# start-up, Xvfb (the bench starts its own when DISPLAY is unset).
set -euo pipefail

build=build
quick=0
log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --log) log="$2"; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build="$1" ;;
  esac
  shift
done
bench="$build/bench"
[ -x "$bench/kerfline_bench_wholejob" ] || { echo "no benches in $bench: build first" >&2; exit 2; }
[ -n "$log" ] || log="$(mktemp /tmp/kerfline-bench-table.XXXXXX.log)"
: >"$log"

if [ "$quick" = 1 ]; then
  keys=(--reps 1 --keys 120); long=(--reps 1); exp=(--reps 3); names=(--reps 3); start=(--runs 5)
else
  keys=(--reps 3); long=(--reps 5); exp=(--reps 7); names=(--reps 9); start=(--runs 15)
fi

run() {
  echo "== $*" >>"$log"
  "$@" 2>&1 | tee -a "$log" | grep '^row|' || echo "row|$(basename "$1") did not finish|-|-|-|-"
}

rows="$(
  run "$bench/kerfline_bench_wholejob" keystroke "${keys[@]}"
  # Files on tmpfs when there is one: the figure is the work, not the disk's flush.
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=/dev/shm run "$bench/kerfline_bench_export" "${exp[@]}"
  else
    run "$bench/kerfline_bench_export" "${exp[@]}"
  fi
  run "$bench/kerfline_bench_names" "${names[@]}"
  run "$bench/kerfline_bench_wholejob" print "${long[@]}"
  run "$bench/kerfline_bench_startup" "${start[@]}"
)"

echo "| work | ratio (spread) | goal | |"
echo "|---|---|---|---|"
while IFS='|' read -r _ work ratio lo hi goal; do
  if [ "$ratio" = "-" ]; then
    echo "| $work | - | - | not measured |"
    continue
  fi
  met="$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "not met" }')"
  echo "| $work | $ratio ($lo–$hi) | ≤ $goal | $met |"
done <<<"$rows"
echo
echo "(the benches' own output: $log; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
