#!/usr/bin/env bash
# Every letter of a cut-safe pattern keeps its ink where the face sets it:
# every 10th picker name, with and without wings, in installed faces at 50
# and 200 pt, exported as the command line writes it; the name set plainly
# in the same face must lie inside the pattern's ink. The patterns of the
# first few names that lose ink in each face, size and winging stay in
# OUT_DIR, the lost ink in red.
#   weld_ink.sh KERFLINE_BINARY NAMES_CHECK WELD_IMAGES OUT_DIR [STRIDE]
# STRIDE: one picker name in how many is checked (10).
set -euo pipefail

bin=$1
names_check=$2
images=$3
out=$4
stride=${5:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/runtime"

"$names_check" list "$work/pickers.txt"
mapfile -t names < <(awk -v n="$stride" 'NR % n == 1' "$work/pickers.txt")
faces=("DejaVu Sans" "DejaVu Serif" "Liberation Sans" "Liberation Serif" "Liberation Mono" "Z003")

failures=0
for face in "${faces[@]}"; do
  for pt in 50 200; do
    # About 200 pixels to the em at either size.
    dpi=$((14400 / pt))
    for wings in "" --wings; do
      dir="$work/${face//[ \[\]]/}-$pt${wings#--}"
      mkdir -p "$dir"
      rc=0
      "$bin" --export "$dir/{name}.svg" $wings --font "$face" --size "$pt" "${names[@]}" 2>"$dir/stderr" || rc=$?
      # 6: written, but a pattern fails the cut check; its ink is asked here.
      if [ "$rc" != 0 ] && [ "$rc" != 6 ]; then
        echo "FAIL: the export in $face at $pt pt $wings ended with $rc: $(cat "$dir/stderr")"
        failures=$((failures + 1))
        continue
      fi
      if "$images" ink "$face" "$pt" "$dpi" "$dir" "${names[@]}" >"$dir/report"; then
        echo "ok: ${#names[@]} names in $face at $pt pt ${wings:+with wings }keep every letter's ink"
      else
        head -n 5 "$dir/report"
        echo "  ($(grep -c '^FAIL' "$dir/report") of ${#names[@]} names in $face at $pt pt ${wings:+with wings }lose ink)"
        failures=$((failures + 1))
        find "$dir" -name '*-lost.png' | sort | head -n 3 | while read -r f; do
          cp "$f" "$out/$(basename "$dir")-$(basename "$f")"
        done
      fi
    done
  done
done
exit $((failures > 0))
