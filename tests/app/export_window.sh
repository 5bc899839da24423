#!/usr/bin/env bash
# The sheets exported as a PDF in a real X window, from File ▸ Export Pattern…
# ("PDF, the sheets as printed") and from Names List ▸ Export…: the file holds
# the sheets with their scale bars, no window is left behind but the ones
# open before, and typing reaches the pattern editor at once; without a
# window manager, and under twm when it is installed.
#   export_window.sh KERFLINE_BINARY [SCREENSHOT_DIR]
# Exits 77 (skipped) without Xvfb, xdotool, xclip or poppler's tools.
set -euo pipefail

bin=$1
shots=${2:-}
for tool in pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/x-session.sh"

work=$(mktemp -d)
wm=
tag=plain
extra_cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}

# The program's visible windows, and any named like the print run's box.
windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | sort; }
no_progress_box() { ! xdotool search --onlyvisible --name "^Printing" >/dev/null 2>&1; }
# Waits up to 60 s for a whole PDF at $1.
whole_pdf() {
  for _ in $(seq 600); do
    [ -s "$1" ] && pdfinfo "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# After an export: the same windows as before it ($1), none of them the box,
# and a letter typed at once lands in the editor after the text $2.
left_as_it_was() {
  sleep 1
  local now
  now=$(windows)
  [ "$now" = "$1" ] && pass "$3: no window left behind" ||
    fail "$3: windows before: $(echo $1), after: $(echo $now)"
  no_progress_box && pass "$3: no progress box" || fail "$3: the progress box stayed open"
  xdotool windowfocus --sync "$main"
  xdotool key End
  xdotool type --delay 40 Z
  xdotool key ctrl+a ctrl+c End
  if eventually clipboard_is "$2Z"; then
    pass "$3: typing reaches the editor"
  else
    fail "$3: the editor holds '$(xclip -o -selection clipboard 2>/dev/null || true)'"
  fi
  xdotool key BackSpace
}

# One run of the program: both exports, then Ctrl+Q. Each run starts as a
# first run (not with the pattern the last one left).
session() {
  forget_settings
  start_program

  # A pattern on many sheets: 3 m long.
  xdotool type --delay 40 ".BARTHOLOMEW/"
  xdotool key ctrl+l
  if dialog=$(wait_window "^Pattern Length$"); then
    settle
    xdotool windowfocus --sync "$dialog" key ctrl+a
    xdotool type --delay 40 "3000"
    xdotool key Return
    settle
  else
    fail "Length… did not open its dialog"
  fi
  shot "$tag-01-pattern"
  before=$(windows)

  # File ▸ Export Pattern…: the kind, the file, Export.
  file="$work/$tag-sheets.pdf"
  xdotool windowfocus --sync "$main" key ctrl+e
  if dialog=$(wait_window "^Export Pattern$"); then
    settle
    xdotool windowfocus --sync "$dialog" key alt+t
    xdotool key Home Down Down  # "PDF, the sheets as printed"
    xdotool key alt+f ctrl+a
    xdotool type --delay 10 "$file"
    settle
    shot "$tag-02-export-dialog"
    xdotool key Return
    if whole_pdf "$file"; then
      pages=$(pdfinfo "$file" | awk '/^Pages:/ {print $2}')
      [ "$pages" -ge 5 ] && pass "the sheets PDF holds $pages sheets" || fail "$pages sheet(s) exported"
      scales=$(pdftotext "$file" - | grep -cx "50 mm" || true)
      [ "$scales" = "$pages" ] && pass "each sheet carries the scale bar's \"50 mm\"" ||
        fail "$scales of $pages sheets say \"50 mm\""
    else
      fail "no PDF written"
    fi
    shot "$tag-03-exported"
    left_as_it_was "$before" ".BARTHOLOMEW/" "Export Pattern"
  else
    fail "Export Pattern… did not open its dialog"
  fi

  # Names List ▸ Export… as one PDF, the list's window open.
  xdotool windowfocus --sync "$main" key ctrl+shift+n
  if names=$(wait_window "^Names List$"); then
    settle
    xdotool windowfocus --sync "$names"
    for name in ADAM EVE LEO; do
      xdotool type --delay 40 "$name"
      xdotool key Return
    done
    sleep 1.5
    before=$(windows)
    file="$work/$tag-names.pdf"
    xdotool windowfocus --sync "$names" key alt+e
    if dialog=$(wait_window "^Export Names$"); then
      settle
      xdotool windowfocus --sync "$dialog" key ctrl+a
      xdotool type --delay 10 "$file"
      xdotool key Return
      if whole_pdf "$file"; then
        pdftotext "$file" - | grep -q "ADAM" && pass "the names PDF holds the names" ||
          fail "the names PDF lacks ADAM"
      else
        fail "no names PDF written"
      fi
      shot "$tag-04-names-exported"
      left_as_it_was "$before" ".BARTHOLOMEW/" "Names List export"
    else
      fail "Names List ▸ Export… did not open its dialog"
    fi
    xdotool windowfocus --sync "$names" key Escape
    settle
  else
    fail "Names List did not open"
  fi
  xdotool windowfocus --sync "$main" key ctrl+q
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && { fail "the program did not end"; kill "$app"; }
  wait "$app" || fail "the program ended with status $?"
  app=
}

echo "-- without a window manager"
session
# With one, when one is installed: windows are framed and focus is its to give.
if command -v twm >/dev/null; then
  echo "-- under twm"
  printf 'RandomPlacement\nUsePPosition "on"\nNoTitleFocus\n' >"$work/twmrc"
  twm -f "$work/twmrc" >/dev/null 2>&1 &
  wm=$!
  tag=twm
  sleep 1
  session
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  wm=
fi

if [ "$failures" -eq 0 ]; then
  echo "the export checks passed"
else
  echo "$failures check(s) failed"
  exit 1
fi
