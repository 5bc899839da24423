#!/usr/bin/env bash
# The preview pane as a maker uses it, in a real X window on a 1600 x 1000
# screen: the window filling the screen shows the sheet large enough to
# read; the splitter dragged left makes the sheet larger, Ctrl+= zooms in
# and Ctrl+0 shows the whole sheet again; and ".ADAM/" at 50 pt against a
# 5 mm bridge gets one ring for each fault (none over another), a message
# naming the letter by its place with a size that passes, and that letter
# marked in the editor. Measured on screenshots by PANE_CHECK.
#   pattern_view.sh KERFLINE_BINARY PANE_CHECK [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool, xclip or import is missing.
set -euo pipefail

bin=$1
check=$2
shots=${3:-}
screen=1600x1000
for tool in import convert tesseract; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/x-session.sh"

# Settings of its own: the bridge set, no pane width kept from before.
work=$(mktemp -d)
extra_cleanup() { rm -rf "$work"; }
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/kerfline"
printf '[cut]\nnarrowestBridge=5\n' >"$XDG_CONFIG_HOME/kerfline/kerfline.conf"

"$bin" >>"${KERFLINE_LOG:-/dev/null}" 2>&1 &
app=$!
main=$(wait_window "^Kerfline Pattern Printer") || { echo "FAIL: no main window"; exit 1; }
sleep 1
# The window as large as the screen (there is no window manager to maximise it).
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1600 1000
xdotool windowfocus --sync "$main"
settle
# Screenshots are of the whole screen; the window's client area is at 0,0.
snap() { import -window root "$work/$1.png"; [ -n "$shots" ] && cp "$work/$1.png" "$shots/$1.png" || true; }

snap 01-default
# The sheet's size on the screen, across the middle of the screen.
measure() {
  local out
  out=$("$check" paper "$work/$1.png" 500) || { fail "no sheet on screenshot $1: $out"; return 1; }
  eval "$out"
  echo "$1: sheet ${PAPER_W} x ${PAPER_H} px at ${PAPER_L},${PAPER_T}; pane from x ${PANE_L}"
}

# ---- The window filling a 1600 x 1000 screen -----------------------------------------
measure 01-default
# Letter is 11 inches wide: the sheet's 10 pt label is 10/72 inch high.
label=$((PAPER_W * 10 / 72 / 11))
if [ "$label" -ge 9 ]; then
  pass "the sheet's label is ${label} px high on the screen"
else
  fail "the sheet's label would be ${label} px high (sheet ${PAPER_W} px wide)"
fi
whole=$PAPER_W

# ---- .ADAM/ at 50 pt against a 5 mm bridge ----------------------------------------------
xdotool type --delay 40 .ADAM/
# The slider: a click gives it the focus, Home takes it to 50 pt.
xdotool mousemove 200 30 click 1
sleep 0.3
xdotool key Home
# The check follows the last change, and its advice once typing pauses.
sleep 2
snap 02-check
measure 02-check
if rings=$("$check" rings "$work/02-check.png" "$PANE_L" 60 1599 960); then
  pass "every ring is one circle, none over another"
else
  fail "rings over each other"
fi
echo "$rings" | sed -n 's/^echo .\(.*\).$/  \1/p'
eval "$(echo "$rings" | grep '^RINGS=')"
[ "$RINGS" -ge 1 ] && pass "$RINGS ring(s) on the sheet" || fail "no ring on the sheet"
ring_w=$RED_W

# The status line, read off the screen.
convert "$work/02-check.png" -crop 1600x22+0+975 -scale 300% -colorspace Gray "$work/status.png"
said=$(tesseract "$work/status.png" - 2>/dev/null | tr '\n' ' ' | tr -s ' ')
echo "status line: $said"
if echo "$said" | grep -Eq "2nd .?A"; then
  pass "the message names the letter by its place"
else
  fail "the message names no letter by place"
fi
if echo "$said" | grep -Eq "passes at [0-9]+ pt"; then
  pass "the message offers a size that passes"
else
  fail "the message offers no size"
fi

# The editor marks the letters: red under the name's second A, not over all of it.
eval "$("$check" mark "$work/02-check.png" 8 64 $((PANE_L - 20)) 960)"
echo "editor: mark ${MARK_L}..${MARK_R}, name ${INK_L}..${INK_R}"
if [ "$MARK_L" -ge 0 ] && [ "$INK_R" -gt "$INK_L" ]; then
  mid=$(( ((MARK_L + MARK_R) / 2 - INK_L) * 100 / (INK_R - INK_L) ))
  if [ "$mid" -ge 40 ] && [ "$mid" -le 80 ] && [ $((MARK_R - MARK_L)) -lt $((INK_R - INK_L)) ]; then
    pass "the editor marks the letter at ${mid} % of the name"
  else
    fail "the editor's mark is at ${mid} % of the name, ${MARK_L}..${MARK_R}"
  fi
else
  fail "no mark in the editor"
fi

# A 3 mm bridge, set through Size, Narrowest Bridge…: the name's joints
# fail one by one, each ringed once, and no ring over another.
xdotool windowfocus --sync "$main" key alt+s
sleep 0.3
xdotool key b
if dialog=$(wait_window "^Narrowest Bridge$"); then
  settle
  xdotool windowfocus --sync "$dialog" key ctrl+a
  xdotool type 3
  xdotool key Return
  sleep 2
  snap 02b-check-3mm
  if rings=$("$check" rings "$work/02b-check-3mm.png" "$PANE_L" 60 1599 960); then
    pass "at 3 mm every ring is one circle, none over another"
  else
    fail "at 3 mm rings lie over each other"
  fi
  echo "$rings" | sed -n 's/^echo .\(.*\).$/  \1/p'
  eval "$(echo "$rings" | grep '^RINGS=')"
  [ "$RINGS" -ge 1 ] && pass "$RINGS ring(s) at 3 mm" || fail "no ring at 3 mm"
  convert "$work/02b-check-3mm.png" -crop 1600x22+0+975 -scale 300% -colorspace Gray "$work/status.png"
  echo "status line: $(tesseract "$work/status.png" - 2>/dev/null | tr '\n' ' ' | tr -s ' ')"
else
  fail "Size, Narrowest Bridge… opened no dialog"
fi

# ---- The splitter dragged left, then the zoom ------------------------------------------
handle=$((PANE_L - 5))
xdotool mousemove "$handle" 500 mousedown 1
for x in $(seq $((handle - 30)) -30 $((handle - 300))); do xdotool mousemove "$x" 500; sleep 0.02; done
xdotool mouseup 1
settle
snap 03-dragged
measure 03-dragged
if [ "$PAPER_W" -gt $((whole + 200)) ]; then
  pass "the pane dragged wider shows the sheet larger ($whole -> $PAPER_W px)"
else
  fail "dragged wider, the sheet is $PAPER_W px wide (was $whole)"
fi
dragged=$PAPER_W
eval "$("$check" rings "$work/03-dragged.png" "$PANE_L" 60 1599 960 | grep '^RINGS=')"
ring_w=$RED_W
grep -q "previewWidth" "$XDG_CONFIG_HOME/kerfline/kerfline.conf" && pass "the pane's width is kept" ||
  fail "the pane's width was not kept"

xdotool key ctrl+equal
settle
snap 04-zoomed
eval "$("$check" rings "$work/04-zoomed.png" "$((PANE_L - 300))" 60 1599 960 | grep '^RINGS=')"
if [ $((RED_W * 100)) -ge $((ring_w * 115)) ]; then
  pass "Ctrl+= shows the sheet larger (rings ${ring_w} -> ${RED_W} px)"
else
  fail "after Ctrl+= the rings are ${RED_W} px across (were ${ring_w})"
fi
xdotool key ctrl+minus ctrl+minus ctrl+minus
settle
snap 05-zoomed-out
measure 05-zoomed-out
[ "$PAPER_W" -lt "$dragged" ] && pass "Ctrl+- shows the sheet smaller ($PAPER_W px)" ||
  fail "after Ctrl+- the sheet is $PAPER_W px (was $dragged)"
xdotool key ctrl+0
settle
snap 06-whole
measure 06-whole
[ "$PAPER_W" -eq "$dragged" ] && pass "Ctrl+0 shows the whole sheet again" ||
  fail "after Ctrl+0 the sheet is $PAPER_W px (the whole sheet was $dragged)"

quit_and_report "$main" "pattern view checks"
