# What the command-line checks share: a run of the program with no display
# and no platform chosen (it must choose for itself), its exit status and
# what it said on standard error. The sourcing script sets bin and work.
failures=0
passes=0
pass() {
  echo "ok: $1"
  passes=$((passes + 1))
}
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" "$@" >"$work/stdout" 2>"$work/stderr"; }
expect() {
  local want=$1 what=$2
  shift 2
  run "$@"
  local got=$?
  if [ "$got" = "$want" ]; then pass "$what (exit $got)"; else fail "$what: exit $got, expected $want: $(cat "$work/stderr")"; fi
}
said() { grep -qF -- "$1" "$work/stderr" && pass "told: $1" || fail "not told '$1': $(cat "$work/stderr")"; }
