#!/usr/bin/env bash
# Names lists printed through a CUPS queue of the test server: the pickers'
# 600 names packed and printed from the command line give the sheets the
# export gives, every name whole; then File ▸ Names List… in a real X window:
# names typed, one that cannot be drawn reported, Print and the print dialog,
# and the queue's PDF holds the drawable names as one job.
#   names_print.sh KERFLINE_BINARY NAMES_CHECK [SCREENSHOT_DIR]
# Needs the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it); exits 77 (skipped) without it or without Xvfb and xdotool.
set -euo pipefail

bin=$1
check=$2
shots=${3:-}
[ -n "$shots" ] && mkdir -p "$shots"
source "$(dirname "$0")/print-session.sh" KerflineNamesList

# The queue's file, once written whole.
wait_output() {
  for _ in $(seq 600); do
    [ -s "$out" ] && pdfinfo "$out" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

"$check" list "$work/pickers.txt"
QT_QPA_PLATFORM=offscreen "$bin" --export "$work/exported.pdf" --pack --names "$work/pickers.txt" 2>/dev/null
if QT_QPA_PLATFORM=offscreen "$bin" --print --printer "$queue" --pack --names "$work/pickers.txt" 2>"$work/stderr"; then
  pass "printed from the command line: $(tail -n 1 "$work/stderr")"
else
  fail "--print ended with status $?: $(cat "$work/stderr")"
fi
if wait_output; then
  "$check" pdf "$out" "$work/pickers.txt" && pass "every printed name whole and in one piece" || fail "the printed names"
  "$check" same "$work/exported.pdf" "$out" && pass "the print has the export's sheets" || fail "print and export differ"
else
  fail "the queue wrote no PDF"
fi
rm -f "$out"

start_program
xdotool windowfocus --sync "$main" key ctrl+shift+n
names=$(wait_window "^Names List$") || { fail "Names List did not open"; exit 1; }
settle
xdotool windowfocus --sync "$names"
for name in ADAM EVE ŁUKASZ LEO; do
  xdotool type --delay 40 "$name"
  xdotool key Return
done
sleep 1.5
shot 01-names-list
xdotool windowfocus --sync "$names" key alt+p
if dialog=$(wait_window "^Print$"); then
  pass "the print dialog opened"
  settle
  shot 02-print-dialog
  xdotool windowfocus --sync "$dialog" key Return
else
  fail "no print dialog"
fi
if wait_output; then
  text=$(pdftotext "$out" -)
  pages=$(pdfinfo "$out" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 1 ] && pass "one packed sheet" || fail "$pages sheets"
  for name in ADAM EVE LEO; do
    grep -q "$name" <<<"$text" && pass "$name printed" || fail "$name not printed"
  done
  grep -q "ŁUKASZ" <<<"$text" && fail "a name the face cannot draw was printed" || pass "ŁUKASZ left out"
else
  fail "the queue wrote no PDF"
fi
shot 03-printed
xdotool windowfocus --sync "$names" key Escape
settle
quit_and_report "$main" "names list print checks"
