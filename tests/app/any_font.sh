#!/usr/bin/env bash
# A name in a face that is not a pattern face, as the command line writes it:
# the sheets as printed (the print run, to the built-in PDF printer) and the
# SVG export must be the same one-piece pattern within 0.1 mm.
#   any_font.sh KERFLINE_BINARY INK_COMPARE
set -euo pipefail

bin=$1
compare=$2
for tool in pdftoppm rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
failures=0
# The name the font database gives a family installed from two foundries
# carries the foundry.
known_as() {
  for f in "$1" "$1 [urw]"; do
    if "$bin" --export "$work/probe.svg" --font "$f" --size 50 A >/dev/null 2>&1; then
      echo "$f"
      return
    fi
  done
  echo "$1"
}

for face in "DejaVu Serif" "$(known_as Z003)"; do
  for text in .Lilian/ Jiggly; do
    name="${face//[ \[\]]/}-${text//[.\/]/}"
    "$bin" --export "$work/$name.svg" --font "$face" --size 100 "$text"
    "$bin" --export "$work/$name.pdf" --font "$face" --size 100 "$text"
    pages=$(pdfinfo "$work/$name.pdf" | awk '/^Pages:/ {print $2}')
    paths=$(grep -c "<path" "$work/$name.svg")
    if [ "$pages" != 1 ] || [ "$paths" != 1 ]; then
      echo "FAIL: $text in $face: $pages printed sheets, $paths pieces in the SVG"
      failures=$((failures + 1))
      continue
    fi
    pdftoppm -r 600 -png -singlefile "$work/$name.pdf" "$work/$name-printed"
    rsvg-convert -d 600 -p 600 -b white -o "$work/$name-svg.png" "$work/$name.svg"
    if "$compare" "$work/$name-printed.png" "$work/$name-svg.png" 600 0.1; then
      echo "ok: $text in $face prints as exported, one piece"
    else
      echo "FAIL: $text in $face: the printed sheet and the SVG differ"
      failures=$((failures + 1))
    fi
  done
done
exit $((failures > 0))
