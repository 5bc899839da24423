#!/usr/bin/env bash
# The program in a real X window against a print server that takes
# connections and never answers (a socket on the loopback that listens and
# accepts nothing): the window is up at once, typing is taken, Print opens
# the print dialog and saves the pattern to a file, and typing is still
# taken afterwards, all while the server's answer is awaited.
#   silent_server.sh KERFLINE_BINARY [SCREENSHOT_DIR]
# Exits 77 (skipped) without Xvfb, xdotool, xclip or python3.
set -euo pipefail

bin=$1
shots=${2:-}
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
source "$(dirname "$0")/x-session.sh"

work=$(mktemp -d)
listener=
extra_cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
print(s.getsockname()[1], flush=True)
time.sleep(600)
' >"$work/port" &
listener=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
[ -n "$port" ] || { echo "FAIL: no listener"; exit 1; }

export CUPS_SERVER="127.0.0.1:$port" KERFLINE_PDF_FILE="$work/pattern.pdf"
unset PRINTER LPDEST
"$bin" >>"${KERFLINE_LOG:-/dev/null}" 2>&1 &
app=$!
# The window comes up without waiting for the server (which would take the
# better part of a minute to give up): three seconds at most.
main=
for _ in $(seq 30); do
  main=$(xdotool search --onlyvisible --name "^Kerfline Pattern Printer" 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] && pass "the window is up at once" || { fail "no window within 3 s"; exit 1; }
xdotool windowfocus --sync "$main"
settle

xdotool type --delay 40 ADA
xdotool key ctrl+a ctrl+c End
eventually clipboard_is ADA && pass "typing is taken" ||
  fail "the pattern is '$(xclip -o -selection clipboard 2>/dev/null || true)'"
shot 01-typed

print_pattern "$main" 02-print-dialog
saved() { [ -s "$KERFLINE_PDF_FILE" ]; }
eventually saved && pass "the pattern was saved to its file" || fail "nothing saved"

xdotool windowfocus --sync "$main"
xdotool key End
xdotool type --delay 40 M
xdotool key ctrl+a ctrl+c End
eventually clipboard_is ADAM && pass "typing is still taken" ||
  fail "the pattern is '$(xclip -o -selection clipboard 2>/dev/null || true)'"
shot 03-after-print
kill -0 "$app" 2>/dev/null && pass "the program runs on" || fail "the program ended"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
