# Shared by the real-window scripts (sourced, not run): a private Xvfb
# display, waiting for windows, screenshots and cleaning up. The caller sets
# `shots` (a screenshot folder, or empty) and `app` (the program's pid, once
# started), and may define `extra_cleanup` and `screen` (the display's
# width x height, 1280x900 unless set).

for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -n "${shots:-}" ]; then
  mkdir -p "$shots"
  rm -f "$shots"/*.png
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A display of our own, on a socket file only: an abstract socket of the same
# number may belong to another machine sharing the network namespace.
xvfb=
app=
for _ in $(seq 20); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] && continue
  # -noreset: the readiness probe below is the server's first client, and
  # the reset that follows its leaving would refuse the program's connection.
  Xvfb ":$n" -screen 0 "${screen:-1280x900}x24" -nolisten tcp -nolisten local -noreset >/dev/null 2>&1 &
  xvfb=$!
  # Ready once the display's lock names this server (not one of an earlier
  # script still shutting down on the same number) and a client gets through.
  ours() {
    [ "$( { tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ] &&
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1
  }
  for _ in $(seq 100); do
    ours && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$xvfb" 2>/dev/null && ours && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
cleanup() {
  if declare -F extra_cleanup >/dev/null; then extra_cleanup; fi
  [ -n "${config_home:-}" ] && rm -rf "$config_home"
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
# The program keeps the last pattern: each script starts it as a first run,
# never with what a script beside it left.
config_home=$(mktemp -d)
export XDG_CONFIG_HOME=$config_home
# For a script that starts the program again as a first run.
forget_settings() { rm -rf "$config_home/kerfline"; }
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
# The X keyboard library duplicates names with strndup from buffers that end
# without a terminator, which strict string checking counts as an overflow.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

shot() { [ -n "${shots:-}" ] && command -v import >/dev/null && import -window root "$shots/$1.png" || true; }

# Waits until a visible window whose name matches the pattern exists; prints its id.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
settle() { sleep 0.4; }
# Starts the program ($bin) and waits for its main window, focused: sets
# app and main.
start_program() {
  "$bin" >>"${KERFLINE_LOG:-/dev/null}" 2>&1 &
  app=$!
  main=$(wait_window "^Kerfline Pattern Printer") || { echo "FAIL: no main window"; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$main"
  sleep 0.5
}
# Runs the command until it succeeds, for at most five seconds.
eventually() {
  for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The clipboard holds exactly the text given.
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null || true)" = "$1" ]; }

# Presses Print Pattern (the tool bar's first button) in window $1 and
# accepts the print dialog; $2 names the dialog's screenshot.
print_pattern() {
  local dialog
  xdotool mousemove --window "$1" 20 36 click 1
  if dialog=$(wait_window "^Print$"); then
    pass "the print dialog opened"
    settle
    shot "$2"
    xdotool windowfocus --sync "$dialog" key Return
  else
    fail "no print dialog"
  fi
}

# Waits up to 30 s for the queue's PDF at $1 to be whole; false when none came.
queue_pdf() {
  for _ in $(seq 300); do
    [ -s "$1" ] && pdfinfo "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  pdfinfo "$1" >/dev/null 2>&1
}

# Ends the program ($app) with Ctrl+Q from window $1 and says how the checks
# went, as "the $2 passed" or with the count of failures (exit status 1).
quit_and_report() {
  xdotool windowfocus --sync "$1" key ctrl+q
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && { fail "the program did not end"; kill "$app"; }
  wait "$app" || fail "the program ended with status $?"
  app=
  if [ "$failures" -eq 0 ]; then
    echo "the $2 passed"
  else
    echo "$failures check(s) failed"
    exit 1
  fi
}
