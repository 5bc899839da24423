#!/usr/bin/env bash
# Another face in a real window, printed through a CUPS queue of its own:
# type a name, choose Liberation Serif with Fonts ▸ Other Font… and print. The
# queue's PDF must hold one sheet whose pattern is the SVG export of the same
# name in the same face, one piece, within 0.1 mm.
#   any_font_print.sh KERFLINE_BINARY INK_COMPARE [SCREENSHOT_DIR]
# Needs the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it); exits 77 (skipped) without it or without Xvfb, xdotool, xclip.
set -euo pipefail

bin=$1
compare=$2
shots=${3:-}
source "$(dirname "$0")/print-session.sh" KerflineAnyFont
command -v rsvg-convert >/dev/null || { echo "skipped: rsvg-convert is not installed"; exit 77; }

start_program
xdotool type --delay 40 .Lilian/
settle
# F10 opens the menus; the Fonts menu is two to the right of File (after
# Edit), O its Other Font….
xdotool key F10 Right Right o
if font=$(wait_window "^Other Font$"); then
  pass "Other Font… opened the font dialog"
  settle
  xdotool windowfocus --sync "$font" type --delay 40 "Liberation Serif"
  settle
  shot 01-font-dialog
  xdotool windowfocus --sync "$font" key Return
else
  fail "no font dialog"
fi
settle
xdotool windowfocus --sync "$main"
shot 02-other-font

print_pattern "$main" 03-print-dialog
if ! queue_pdf "$out"; then
  fail "the queue wrote no PDF"
  exit 1
fi
pages=$(pdfinfo "$out" | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] && pass "one sheet" || fail "$pages sheets"
pdftoppm -r 600 -png -singlefile "$out" "$work/sheet"
[ -n "$shots" ] && cp "$work/sheet.png" "$shots/04-printed-sheet.png" 2>/dev/null || true

if svg_matches_print "$work/sheet.png" "$work/lilian.svg" --font "Liberation Serif" --size 75 .Lilian/ &&
  [ "$(grep -c "<path" "$work/lilian.svg")" = 1 ]; then
  pass "the printed pattern is the exported one-piece SVG"
else
  fail "the printed pattern differs from the exported SVG"
fi

quit_and_report "$main" "other face's print"
