#!/usr/bin/env bash
# The whole job as a maker does it, in a real X window, printing through a
# CUPS queue of its own: type a name, move the size slider to 200, pick a
# name with wings from Male Names, press Print Pattern and accept the print
# dialog. The PDF the queue writes must hold one landscape Letter page with
# exactly the picked name, at 200 pt, where the preview pane shows it, and
# the same pattern exported as SVG must have the printed ink's outline.
#   whole_job.sh KERFLINE_BINARY SHEET_CHECK FONT_FILE INK_COMPARE [SCREENSHOT_DIR]
# Needs the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it); exits 77 (skipped) without it or without Xvfb, xdotool, xclip.
set -euo pipefail

bin=$1
check=$2
font=$3
compare=$4
shots=${5:-}
source "$(dirname "$0")/print-session.sh" KerflineWholeJob

start_program
eval "$(xdotool getwindowgeometry --shell "$main")"
win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT

xdotool type --delay 40 ADAM
# The slider: a click puts the focus on it, End takes it to 200, and the
# focus returns to the pattern.
xdotool mousemove --window "$main" 300 30 click 1
sleep 0.3
xdotool key End
settle
shot 01-typed-200pt

xdotool windowfocus --sync "$main" key alt+m
male=$(wait_window "^Male Names$") || { echo "FAIL: Male Names did not open"; exit 1; }
settle
# The list has the focus; typing a name selects it, which puts it, with
# its wings, into the pattern.
xdotool windowfocus --sync "$male" type --delay 60 LEO
settle
xdotool windowfocus --sync "$male" key Escape
settle
xdotool windowfocus --sync "$main"
xdotool key ctrl+a ctrl+c
eventually clipboard_is ".LEO/" && pass "the picker put .LEO/ into the pattern" ||
  fail "the pattern is '$(xclip -o -selection clipboard 2>/dev/null || true)'"
xdotool key End
settle
shot 02-picked
import -window root "$work/screen.png"

print_pattern "$main" 03-print-dialog

if ! queue_pdf "$out"; then
  fail "the queue wrote no PDF"
  exit 1
fi
pages=$(pdfinfo "$out" | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] && pass "one page" || fail "$pages pages"
size=$(pdfinfo "$out" | awk -F': *' '/^Page size:/ {print $2}')
case "$size" in
  "612 x 792 pts (letter)"* | "792 x 612 pts"*) pass "a Letter sheet" ;;
  *) fail "sheet size $size" ;;
esac
text=$(pdftotext "$out" - | tr -d '\f' | sed '/^\s*$/d')
# The pattern, and the scale bar's label under it (in either order).
[ "$(LC_ALL=C sort <<<"$text")" = ".LEO/"$'\n'"50 mm" ] && pass "the page holds exactly .LEO/ and \"50 mm\"" ||
  fail "the page holds '$text'"

status_shown() { [ -n "$(xdotool search --onlyvisible --name "^Kerfline Pattern Printer$" 2>/dev/null)" ]; }
if status_shown; then
  fail "an error box opened after printing"
  shot 04-error
fi

pdftoppm -r 600 -png -singlefile "$out" "$work/sheet"
if "$check" "$work/sheet.png" ".LEO/" "$font" 200 "$work/screen.png" "$win_x" "$win_y" \
  "$win_w" "$win_h"; then
  pass "size and place on the sheet and in the preview"
else
  fail "the printed pattern does not match the font or the preview"
fi
[ -n "$shots" ] && cp "$work/sheet.png" "$shots/05-printed-sheet.png" 2>/dev/null || true

# The exported outline is what printed: rendered at the same resolution,
# aligned by the ink's corner, within 0.1 mm everywhere.
if svg_matches_print "$work/sheet.png" "$work/leo.svg" --size 200 .LEO/; then
  pass "the exported SVG has the printed pattern's outline"
else
  fail "the exported SVG differs from the printed pattern"
fi

quit_and_report "$main" "whole job"
