#!/usr/bin/env bash
# A name too long for one page, printed in a real X window through a CUPS
# queue of its own: ".BARTHOLOMEW/" at 200 pt prints on several sheets whose
# joined ink is one piece of the font's size, each sheet labelled with how it
# joins and carrying a 50 mm scale bar that measures 50 mm; cut on their
# dashed lines and laid crosses on crosses they leave no white seam; the size
# set as a length of 600 mm prints 600 mm long; and first, a name that fits
# (".ADAM/" at 75 pt) still prints on one page where the font puts it.
#   big_job.sh KERFLINE_BINARY SHEETS_CHECK SHEET_CHECK FONT_FILE [SCREENSHOT_DIR]
# Needs the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it); exits 77 (skipped) without it or without Xvfb, xdotool, xclip.
set -euo pipefail

bin=$1
sheets_check=$2
sheet_check=$3
font=$4
shots=${5:-}
source "$(dirname "$0")/print-session.sh" KerflineBigJob

start_program

# Prints through the dialog and waits for the queue's PDF; sets pages.
pages=0
print_job() {
  rm -f "$out"
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 20 36 click 1
  local dialog
  if ! dialog=$(wait_window "^Print$"); then
    fail "no print dialog"
    return 1
  fi
  settle
  xdotool windowfocus --sync "$dialog" key Return
  queue_pdf "$out" || { fail "the queue wrote no PDF"; return 1; }
  sleep 1  # the file is complete once CUPS has closed it
  pages=$(pdfinfo "$out" | awk '/^Pages:/ {print $2}')
}

# A name that fits goes as it always went: one page, where the font puts it
# (75 pt is where the program starts).
xdotool type --delay 40 ".ADAM/"
settle
shot 01-adam-75pt
if print_job; then
  [ "$pages" = 1 ] && pass "one page for .ADAM/ at 75 pt" || fail "$pages pages for .ADAM/"
  pdftotext "$out" - | grep -qx "50 mm" && pass "the one page carries the scale bar's \"50 mm\"" ||
    fail "no \"50 mm\" on the one page"
  pdftoppm -r 600 -png -singlefile "$out" "$work/adam"
  if "$sheet_check" "$work/adam.png" ".ADAM/" "$font" 75; then
    pass ".ADAM/ at 75 pt where the one-line layout puts it"
  else
    fail ".ADAM/ at 75 pt moved"
  fi
fi

xdotool windowfocus --sync "$main" key ctrl+a
xdotool type --delay 40 ".BARTHOLOMEW/"
xdotool mousemove --window "$main" 300 30 click 1
sleep 0.3
xdotool key End
settle
# Millimetres, whatever the locale.
xdotool windowfocus --sync "$main" key alt+s
settle
xdotool key m
settle
shot 02-bartholomew-200pt

if print_job; then
  [ "${pages:-0}" = 3 ] && pass "$pages sheets" || fail "$pages sheet(s) for .BARTHOLOMEW/ at 200 pt"
  # Each sheet says how it joins, what it is and how long, and carries the scale check.
  for n in $(seq "$pages"); do
    label=$(pdftotext -f "$n" -l "$n" "$out" - | tr -d '\f' | sed '/^\s*$/d')
    if [ "$n" = 1 ]; then
      join="Sheet 1 of $pages — lay sheet 2 over it, crosses on crosses; sheet 1 is not trimmed"
    else
      join="Sheet $n of $pages — lay it over sheet $((n - 1)), crosses on crosses; trim sheet $n on the dashed line"
    fi
    if grep -qFx "$join" <<<"$label" && grep -qx '\.BARTHOLOMEW/, 200 pt, [0-9]*\.[0-9] mm long' <<<"$label" &&
      grep -qFx "50 mm" <<<"$label"; then
      pass "sheet $n says how it joins, its length and \"50 mm\""
    else
      fail "sheet $n says '$label'"
    fi
  done
  pdftoppm -r 300 -png "$out" "$work/big"
  if "$sheets_check" ".BARTHOLOMEW/" "$font" 200 "$work"/big-*.png; then
    pass "the joined sheets hold one piece of the font's size"
  else
    fail "the joined sheets do not make the pattern"
  fi
  [ -n "$shots" ] && cp "$work"/big-1.png "$shots/03-sheet-1.png" 2>/dev/null || true
fi

# Length… 600 mm.
xdotool windowfocus --sync "$main" key ctrl+l
if dialog=$(wait_window "^Pattern Length$"); then
  settle
  xdotool windowfocus --sync "$dialog" key ctrl+a
  xdotool type --delay 40 "600"
  xdotool key Return
  settle
  shot 04-length-600mm
  if print_job; then
    rm -f "$work"/len-*.png
    pdftoppm -r 300 -png "$out" "$work/len"
    if "$sheets_check" ".BARTHOLOMEW/" "$font" -600 "$work"/len-*.png; then
      pass "600 mm on $pages joined sheets"
    else
      fail "the pattern set to 600 mm is not 600 mm long"
    fi
  fi
else
  fail "Length… did not open its dialog"
fi

quit_and_report "$main" "big job"
