#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKERFLINE_SANITIZE=ON -DKERFLINE_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

cmake -S . -B "$dir" -G Ninja -DKERFLINE_WERROR=ON "${flags[@]}"
cmake --build "$dir"

# A private CUPS server with a PDF queue for the printing tests.
cups_dir="$(mktemp -d /tmp/kerfline-cups.XXXXXX)"
test_home=
cleanup() {
  local rc=$?
  bash tests/e2e/cups-server.sh stop "$cups_dir" || true
  rm -rf "$cups_dir" || echo "note: could not remove $cups_dir" >&2
  [ -n "${test_home:-}" ] && rm -rf "$test_home"
  exit "$rc"
}
trap cleanup EXIT
CUPS_SERVER="$(bash tests/e2e/cups-server.sh start "$cups_dir" | tail -n 1)"
export CUPS_SERVER KERFLINE_CUPS_DIR="$cups_dir"

# The tests' own home and no chosen printer: a user's ~/.cups/lpoptions or
# PRINTER naming another default would send a test job elsewhere (to the
# file printer's save dialog, where an offscreen test waits for ever).
test_home="$(mktemp -d /tmp/kerfline-home.XXXXXX)"
export HOME="$test_home" XDG_CONFIG_HOME="$test_home/.config" XDG_DATA_HOME="$test_home/.local/share"
unset PRINTER LPDEST XDG_DOCUMENTS_DIR

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j2
