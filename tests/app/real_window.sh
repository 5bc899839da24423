#!/usr/bin/env bash
# The program in a real X window, driven from the keyboard as a user would:
# Tab leaves the pattern editor without typing a tab, F10, Alt and Alt+letter
# open the menus, Escape closes a name picker, the captions are exact, and at
# twice the scale on a 1280 x 900 screen the main window starts fully on it.
#   real_window.sh KERFLINE_BINARY [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or xclip is missing.
set -euo pipefail

bin=$1
shots=${2:-}
caption="Kerfline Pattern Printer V1.1- www.kerfline.example"
source "$(dirname "$0")/x-session.sh"

# A desktop opener that finds no browser, as on a machine without one.
fakebin=$(mktemp -d)
printf '#!/bin/sh\nexit 3\n' >"$fakebin/xdg-open"
chmod +x "$fakebin/xdg-open"
extra_cleanup() { rm -rf "$fakebin"; }

# Visible windows of the program (menus included).
visible_count() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
more_windows() { [ "$(visible_count)" -gt "$before" ]; }
same_windows() { [ "$(visible_count)" -eq "$before" ]; }
picker_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

start() {
  PATH="$fakebin:$PATH" "$bin" >>"${KERFLINE_LOG:-/dev/null}" 2>&1 &
  app=$!
  main=$(wait_window "^Kerfline Pattern Printer") || { echo "FAIL: no main window"; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$main"
  sleep 0.5
}

stop() {
  xdotool windowfocus --sync "$main" key ctrl+q
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    fail "the program did not end on File, Exit (Ctrl+Q)"
    kill "$app"
  fi
  wait "$app" || fail "the program ended with status $?"
  app=
}

# ---- At the natural scale ------------------------------------------------------------
start
name=$(xdotool getwindowname "$main")
[ "$name" = "$caption" ] && pass "main window caption" || fail "main window caption is '$name'"
shot 01-start

# Tab and Ctrl+Tab move on; the letters typed then land on a button, not in
# the pattern; Shift+Tab comes back.
xdotool type --delay 40 ADAM
xdotool key Tab
xdotool type X
xdotool key shift+Tab ctrl+Tab
xdotool type Y
xdotool key shift+Tab
xdotool key ctrl+a ctrl+c
if eventually clipboard_is ADAM; then
  pass "Tab moves the focus; the pattern stays ADAM"
else
  fail "pattern after Tab is '$(xclip -o -selection clipboard 2>/dev/null | od -c | head -n 2)'"
fi
xdotool key End

before=$(visible_count)
xdotool key F10
eventually more_windows && pass "F10 opens a menu" || fail "F10 opened no menu"
settle
shot 02-f10
xdotool key Escape Escape
eventually same_windows && pass "Escape closes the menu" || fail "menu still open"

xdotool key alt
xdotool key Down
eventually more_windows && pass "Alt enters the menu bar" || fail "Alt did not reach the menus"
settle
shot 03-alt
xdotool key Escape Escape
eventually same_windows || fail "menu still open after Escape"

xdotool key alt+o
eventually more_windows && pass "Alt+O opens Fonts" || fail "Alt+O opened nothing"
settle
shot 04-alt-o
xdotool key Escape Escape
eventually same_windows || fail "Fonts menu still open after Escape"

# Enter on the web site link (six Tabs from the editor) when no browser opens.
xdotool key Tab Tab Tab Tab Tab Tab Return
if box=$(wait_window "^Kerfline Pattern Printer$"); then
  pass "a link that cannot open says so"
  settle
  shot 05-no-browser
  xdotool windowfocus --sync "$box" key Return
  box_gone() { ! xdotool search --onlyvisible --name "^Kerfline Pattern Printer$" >/dev/null 2>&1; }
  eventually box_gone || fail "the message did not close on Enter"
else
  fail "no message when the link could not open"
fi

xdotool windowfocus --sync "$main" key alt+m
male=$(wait_window "^Male Names$") && pass "Alt+M shows Male Names" || fail "Alt+M showed no picker"
if [ -n "${male:-}" ]; then
  [ "$(xdotool getwindowname "$male")" = "Male Names" ] && pass "picker caption" ||
    fail "picker caption is '$(xdotool getwindowname "$male")'"
  # No room beside the window on this screen: the picker keeps off the
  # preview pane (the window's right 256 pixels).
  eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
  eval "$(xdotool getwindowgeometry --shell "$male" | sed 's/^/PICK_/')"
  if [ $((PICK_X + PICK_WIDTH)) -le $((MAIN_X + MAIN_WIDTH - 256)) ]; then
    pass "the picker leaves the preview pane in view"
  else
    fail "the picker at ${PICK_X},${PICK_Y} (${PICK_WIDTH} wide) covers the preview pane"
  fi
  settle
  shot 06-male-names
  xdotool windowfocus --sync "$male" key Escape
  eventually picker_gone "Male Names" && pass "Escape closes the picker" ||
    fail "Escape left the picker open"
fi

# Moved by the keyboard, the slider keeps the focus: Page Up twice from it,
# then a letter that must not reach the pattern.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 100 200 click 1
settle
xdotool key Tab Tab Tab Tab Tab Prior Prior
xdotool type Z
settle
shot 07-slider-keys
xdotool mousemove --window "$main" 100 200 click 1
xdotool key ctrl+a ctrl+c
if eventually clipboard_is ADAM; then
  pass "the slider keeps the focus after Page Up"
else
  fail "after Page Up on the slider the pattern is '$(xclip -o -selection clipboard 2>/dev/null)'"
fi
xdotool key End

# Ctrl+P prints: the print dialog opens, and Escape leaves it.
xdotool key ctrl+p
if dialog=$(wait_window "^Print$"); then
  pass "Ctrl+P opens the print dialog"
  settle
  shot 08-ctrl-p
  xdotool windowfocus --sync "$dialog" key Escape
  print_gone() { ! xdotool search --onlyvisible --name "^Print$" >/dev/null 2>&1; }
  eventually print_gone || fail "the print dialog did not close on Escape"
else
  fail "Ctrl+P opened no print dialog"
fi
stop

# ---- Twice the scale on a 1280 x 900 screen ----------------------------------------
export QT_SCALE_FACTOR=2
start
eval "$(xdotool getwindowgeometry --shell "$main")"
echo "main window at ${X},${Y} size ${WIDTH}x${HEIGHT}"
if [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 900 ]; then
  pass "at scale 2 the main window is fully on the screen"
else
  fail "at scale 2 the main window is at ${X},${Y} size ${WIDTH}x${HEIGHT}"
fi
shot 09-scale2
before=$(visible_count)
xdotool key alt+f
eventually more_windows && pass "Alt+F opens File at scale 2" || fail "Alt+F opened nothing"
settle
shot 10-scale2-file-menu
xdotool key Escape Escape
eventually same_windows || fail "File menu still open after Escape"
xdotool key alt+e
female=$(wait_window "^Female Names$") || true
if [ -n "$female" ]; then
  eval "$(xdotool getwindowgeometry --shell "$female")"
  if [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 900 ]; then
    pass "at scale 2 the picker is fully on the screen"
  else
    fail "at scale 2 the picker is at ${X},${Y} size ${WIDTH}x${HEIGHT}"
  fi
  settle
  shot 11-scale2-female-names
else
  fail "Alt+E showed no picker at scale 2"
fi
stop

[ "$failures" -eq 0 ] && echo "all real-window checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
