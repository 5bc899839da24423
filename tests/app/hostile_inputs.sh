#!/usr/bin/env bash
# The command line against what a hostile script or a careless user hands
# it: every run ends within a bound of time (and of memory, where the build
# is not instrumented), with the status and the words the README gives, and
# writes nothing but FILE.
#   hostile_inputs.sh KERFLINE_BINARY
set -uo pipefail

bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/cli-session.sh"

# No run may hang or take the machine's memory: a minute each, and 3 GB of
# address space (of resident memory under the sanitizers, which reserve
# address space of their own).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=3000"
run() {
  (
    if ! grep -q __asan_init "$bin" 2>/dev/null; then ulimit -v 3000000; fi
    exec timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" "$@"
  ) >"$work/stdout" 2>"$work/stderr" </dev/null
}
quiet() { ! grep -q $'\e' "$work/stderr" && pass "no escape sequence echoed" || fail "an escape sequence reached the terminal"; }

# Numbers that are none, options given twice, lengths no size gives.
expect 2 "--size nan" --export "$work/a.svg" --size nan ADAM
said "not a number"
expect 2 "--length nan" --export "$work/a.svg" --length nan ADAM
expect 2 "--bridge inf" --export "$work/a.svg" --bridge inf ADAM
expect 2 "--size twice" --export "$work/a.svg" --size 75 --size 80 ADAM
said "--size is given more than once"
expect 2 "--export twice" --export "$work/a.svg" --export "$work/b.svg" ADAM
expect 2 "--length 10" --export "$work/a.svg" --length 10 ADAM
said "ADAM can be "
said " mm long in Kerfline"
expect 2 "--length 50000" --export "$work/a.svg" --length 50000 ADAM
[ ! -e "$work/a.svg" ] && [ ! -e "$work/b.svg" ] && pass "nothing written by a refused run" || fail "a refused run wrote a file"

# Runs of many sheets are asked for.
long=$(printf 'BARTHOLOMEW%.0s' 1 2 3 4 5 6)
expect 2 "66 letters at 2000 pt" --export "$work/long.pdf" --size 2000 "$long"
said "sheets: add --yes"
expect 2 "66 letters at 2000 pt in a cut-safe face" --export "$work/long.pdf" --font "DejaVu Sans" --size 2000 "$long"

# File names made from names: inserted once, never colliding.
expect 0 "a name that is the placeholder" --export "$work/{name}.svg" "{name}"
expect 0 "a name with dots and braces" --export "$work/{name}.svg" "{na.me}"
expect 0 "FILE holding the placeholder twice" --export "$work/{name}-{name}.dxf" LEO
mkdir "$work/twice"
expect 0 "ADAM, ADAM and ADAM-2" --export "$work/twice/{name}.svg" ADAM ADAM ADAM-2
titles=$(for f in "$work"/twice/*.svg; do grep -o '<title>[^<]*</title>' "$f"; done | sort | tr '\n' ' ')
[ "$(ls "$work/twice" | wc -l)" = 3 ] && [ "$titles" = "<title>ADAM-2</title> <title>ADAM</title> <title>ADAM</title> " ] &&
  grep -q '<title>ADAM-2</title>' "$work/twice/ADAM-2.svg" && pass "three files, ADAM-2.svg holds ADAM-2" ||
  fail "the files of ADAM ADAM ADAM-2: $(ls "$work/twice") $titles"
grep -q "^name 2: ADAM → .*/ADAM-3.svg$" "$work/stdout" && grep -q "^name 3: ADAM-2 → .*/ADAM-2.svg$" "$work/stdout" &&
  pass "which file holds which name is said" || fail "no word of which file holds which name: $(cat "$work/stdout")"

# A file name as long as a folder takes: no temporary name too long, no dialog.
name250=$(printf 'x%.0s' $(seq 1 246))
expect 0 "a 250-byte file name" --export "$work/$name250.pdf" ADAM
[ -s "$work/$name250.pdf" ] && pass "the long-named PDF written" || fail "no long-named PDF"

# Links, devices and pipes: one rule for every kind of file.
echo old > "$work/target.svg"
ln -s "$work/target.svg" "$work/link.svg"
expect 0 "an SVG through a link" --export "$work/link.svg" ADAM
[ -L "$work/link.svg" ] && grep -q '<svg' "$work/target.svg" && pass "the link kept, its target written" ||
  fail "the link was replaced"
ln -s "$work/target.svg" "$work/link.pdf"
expect 0 "a PDF through a link" --export "$work/link.pdf" ADAM
[ -L "$work/link.pdf" ] && pass "a PDF keeps the link too" || fail "the PDF replaced the link"
mkfifo "$work/pipe.svg"
expect 4 "a pipe" --export "$work/pipe.svg" ADAM
said "not a regular file"
[ -p "$work/pipe.svg" ] && pass "the pipe left as it was" || fail "the pipe was replaced"
ln -s /dev/null "$work/null.pdf"
expect 4 "a link to a device" --export "$work/null.pdf" ADAM
[ -c /dev/null ] && [ -L "$work/null.pdf" ] && pass "the device and the link left as they were" || fail "the device was replaced"
mkdir "$work/folder.svg"
expect 4 "a folder" --export "$work/folder.svg" ADAM
said "not a regular file"

# The PDF printer's file setting is for printing: an export writes FILE only.
KERFLINE_PDF_FILE="$work/elsewhere.pdf" expect 0 "an export with the PDF printer's file set" --export "$work/mine.pdf" ADAM
[ -s "$work/mine.pdf" ] && [ ! -e "$work/elsewhere.pdf" ] && pass "only FILE written" || fail "KERFLINE_PDF_FILE was written"

# Lists too large, and names a face cannot draw, single or listed.
expect 4 "--names /dev/zero" --export "$work/z.pdf" --names /dev/zero
said "the list is larger than"
head -c 20000000 /dev/zero | tr '\0' 'A' > "$work/one-line.txt"
expect 4 "a 20 MB list of one line" --export "$work/z.pdf" --names "$work/one-line.txt"
expect 5 "a single name with a character the face lacks" --export "$work/l.svg" $'\xc5\x81UKASZ'
said "has no"
expect 5 "a single emoji" --export "$work/e.svg" $'\xf0\x9f\x91\x8d'
expect 5 "a single name of 500 letters" --export "$work/n.svg" "$(printf 'A%.0s' $(seq 1 500))"
said "longer than a name"
[ ! -e "$work/l.svg" ] && [ ! -e "$work/e.svg" ] && [ ! -e "$work/n.svg" ] && pass "nothing written for them" ||
  fail "a name the face cannot draw was written"
if fc-list | grep -qi "Noto Color Emoji"; then
  expect 5 "a colour emoji face" --export "$work/e.svg" --font "Noto Color Emoji" $'\xf0\x9f\x91\x8d'
  said "has no outlines"
fi

# Bytes from outside are never echoed as they are; every line is reported whole.
printf 'Name\nADAM\n\e]0;owned\a\e[2JEVE\nNAMEER\n' > "$work/escapes.txt"
expect 5 "a list with escape sequences" --export "$work/esc.pdf" --names "$work/escapes.txt"
quiet
said "line 1: heading, left out"
pdftotext "$work/esc.pdf" - 2>/dev/null | grep -q NAMEER && pass "NAMEER is a name" || fail "NAMEER was dropped"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
