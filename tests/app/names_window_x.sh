#!/usr/bin/env bash
# The Names List window on a real X display: Open List… of a list with a
# 5 MB line leaves the window answering within a second, and its report
# names the file's lines as the command line does (the window test of
# app_tests, run on Xvfb instead of the offscreen platform).
#   names_window_x.sh APP_TESTS_BINARY
set -uo pipefail
tests=$1
shots=
source "$(dirname "$0")/x-session.sh"
"$tests" --gtest_filter='NamesList.ALargeListIsReadAsideAndReportedByTheFilesLines:NamesList.CancelLetsAReadThatWaitsGo' &&
  pass "the window answers while a 5 MB line is read, on X" || fail "the Names List window on X"
[ "$failures" -eq 0 ]
