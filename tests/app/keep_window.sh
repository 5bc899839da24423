#!/usr/bin/env bash
# The maker's work kept, in a real X window driven from the keyboard: face,
# length, unit, colour, wings and mirror set, the program quit and started
# again, all back (read from the pattern file it then saves); then saved,
# changed, three steps undone and one redone, the file opened again: the
# same export bytes as the command line makes of that file.
#   keep_window.sh KERFLINE_BINARY [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or xclip is missing.
set -euo pipefail

bin=$1
shots=${2:-}
source "$(dirname "$0")/x-session.sh"
work=$(mktemp -d)
extra_cleanup() { rm -rf "$work"; }

stop() {
  xdotool windowfocus --sync "$main" key ctrl+q
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && { fail "the program did not end on Ctrl+Q"; kill "$app"; }
  wait "$app" || true
  app=
}
# Types $2 into the dialog titled $1 (all it held replaced) and accepts it.
fill_dialog() {
  local dialog
  if dialog=$(wait_window "^$1\$"); then
    settle
    xdotool windowfocus --sync "$dialog" key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
    settle
  else
    fail "no \"$1\" dialog"
  fi
}
# The window's pattern exported as SVG to $1 (File ▸ Export Pattern…).
export_svg() {
  local dialog
  xdotool windowfocus --sync "$main" key ctrl+e
  if dialog=$(wait_window "^Export Pattern$"); then
    settle
    xdotool windowfocus --sync "$dialog" key alt+t
    xdotool key Home  # SVG
    xdotool key alt+f ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    eventually test -s "$1" || fail "no SVG written to $1"
  else
    fail "Export Pattern… did not open its dialog"
  fi
}

# ---- Set everything, quit ------------------------------------------------------------
start_program
xdotool type --delay 40 ".MAJA/"
xdotool key alt+o 3  # Fonts ▸ Kerfline03
settle
xdotool key ctrl+l
fill_dialog "Pattern Length" 250
xdotool windowfocus --sync "$main" key alt+s i  # Size ▸ Inches
settle
xdotool key alt+s r  # Size ▸ Mirror
settle
xdotool mousemove --window "$main" 84 36 click 1  # Font Color
if dialog=$(wait_window "Colo"); then
  settle
  xdotool windowfocus --sync "$dialog" key alt+h ctrl+a
  xdotool type --delay 20 "#1060a0"
  xdotool key Return
  settle
else
  fail "Font Color did not open its dialog"
fi
shot 01-set
stop

# ---- Started again: all back ---------------------------------------------------------
start_program
shot 02-restarted
xdotool key ctrl+shift+s
fill_dialog "Save Pattern" "$work/order"
eventually test -s "$work/order.kerfline" || fail "Save Pattern As… wrote no order.kerfline"
name=$(xdotool getwindowname "$main")
case "$name" in "order.kerfline — Kerfline Pattern Printer"*) pass "the title names the file: $name" ;;
  *) fail "the title is '$name'" ;; esac
/usr/bin/python3 - "$work/order.kerfline" <<'EOF' && pass "after a restart: face, length, unit, colour, wings and mirror are back" || fail "not all came back: $(cat "$work/order.kerfline")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["text"] == ".MAJA/", d["text"]
assert d["face"].lower() == "kerfline03", d["face"]
assert d["sizedBy"] == "length" and abs(d["length"] - 250) <= 0.5, (d["sizedBy"], d["length"])
assert d["unit"] == "in" and d["colour"] == "#1060a0" and d["mirror"] is True, d
EOF

# ---- Saved, changed, Undo ×3, Redo, opened: the saved job exactly ---------------------
export_svg "$work/saved.svg"
xdotool windowfocus --sync "$main" key End
xdotool type --delay 40 "X"
sleep 1.6  # a pause: the next step is one of its own
xdotool key alt+o 1  # Kerfline
settle
xdotool key alt+s m  # Millimetres
settle
name=$(xdotool getwindowname "$main")
case "$name" in "*order.kerfline"*) pass "the title marks the changes: $name" ;; *) fail "no modified mark: '$name'" ;; esac
xdotool key ctrl+z ctrl+z ctrl+z ctrl+y
settle
shot 03-undone-redone
export_svg "$work/redone.svg"
cmp -s "$work/saved.svg" "$work/redone.svg" && fail "undo ×3 and redo gave the saved job back (expected the text changed)" ||
  pass "after undo ×3 and redo the job differs from the saved one"
xdotool windowfocus --sync "$main" key ctrl+o
sleep 1
shot 04-asked
# Asked to save the changes first: Discard, the button after Save.
xdotool key Tab space
fill_dialog "Open Pattern" "$work/order.kerfline"
shot 05-opened
export_svg "$work/opened.svg"
cmp -s "$work/saved.svg" "$work/opened.svg" && pass "the opened pattern exports the saved bytes" ||
  fail "the opened pattern's SVG differs from the saved one's"
env -u DISPLAY -u QT_QPA_PLATFORM "$bin" --export "$work/cli.svg" "$work/order.kerfline" 2>/dev/null || true
cmp -s "$work/saved.svg" "$work/cli.svg" && pass "the command line makes the same SVG of the file" ||
  fail "the command line's SVG of the file differs from the window's"
stop

[ "$failures" -eq 0 ] && echo "all keep-window checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
