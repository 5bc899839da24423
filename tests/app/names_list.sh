#!/usr/bin/env bash
# Names lists from the command line, with no display: the pickers' 600 names
# packed into one PDF and checked name by name, a list's report of what is
# left out by the file's lines, lists in UTF-8, Latin-1 and UTF-16, lists too
# large, one drawing per name, and each exit status with its message. Files
# are replaced only when complete.
#   names_list.sh KERFLINE_BINARY NAMES_CHECK
set -uo pipefail

bin=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/cli-session.sh"

"$check" list "$work/pickers.txt"
expect 0 "the 600 picker names packed into one PDF" --export "$work/pickers.pdf" --pack --names "$work/pickers.txt"
"$check" pdf "$work/pickers.pdf" "$work/pickers.txt" && pass "every name whole, one piece, in the text" ||
  fail "the packed PDF"
pages=$(pdfinfo "$work/pickers.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -lt 150 ] && pass "packed on $pages sheets" || fail "$pages sheets for 600 names"

expect 0 "one name per sheet set, by arguments, at a length" --export "$work/three.pdf" --length 200 --wings AL EVE BARTHOLOMEW
[ "$(pdfinfo "$work/three.pdf" | awk '/^Pages:/ {print $2}')" = 3 ] && pass "three sheets" || fail "not three sheets"
pdftotext "$work/three.pdf" - | grep -q "\.BARTHOLOMEW/$" && pass "with wings" || fail "no winged name in the text"

# A list with a heading, a blank line, a name twice, a line of 1000
# characters and a name outside Latin-1.
long=$(printf 'A%.0s' $(seq 1000))
printf 'Name,Class\nADAM,3b\n\nEVE,3b\nADAM,4a\n%s,4a\n\xc5\x81UKASZ,4a\nLEO,4a\n' "$long" >"$work/class.csv"
echo original >"$work/class.pdf"
expect 5 "names that cannot be drawn" --export "$work/class.pdf" --pack --names "$work/class.csv"
said "line 1: heading, left out"
said "line 3: blank line, left out"
said "line 5: ADAM — also line 2: drawn again"
said "line 6: AAAAAAAAAA"
said "1000 characters: longer than a name (100 at most)"
said "line 7: ŁUKASZ — the face Kerfline has no “Ł” (U+0141)"
said "2 name(s) could not be drawn; the others were written"
text=$(pdftotext -raw "$work/class.pdf" -)
[ "$(grep -o 'ADAM' <<<"$text" | wc -l)" -ge 2 ] && grep -q EVE <<<"$text" && grep -q LEO <<<"$text" &&
  ! grep -qE 'ŁUKASZ|AAAAAAAAAA' <<<"$text" && pass "the others written, ADAM twice" || fail "the class PDF: $text"

# The same names in UTF-8, Latin-1 and UTF-16 with its mark: the same files.
printf 'Zo\xc3\xab\nJOS\xc3\x89\n' >"$work/utf8.txt"
printf 'Zo\xeb\nJOS\xc9\n' >"$work/latin1.txt"
iconv -f UTF-8 -t UTF-16 "$work/utf8.txt" >"$work/utf16.txt"
mkdir "$work/u" "$work/l" "$work/w"
expect 0 "a UTF-8 list, one SVG per name" --export "$work/u/{name}.svg" --names "$work/utf8.txt"
expect 0 "a Latin-1 list, one SVG per name" --export "$work/l/{name}.svg" --names "$work/latin1.txt"
expect 0 "a UTF-16 list, one SVG per name" --export "$work/w/{name}.svg" --names "$work/utf16.txt"
[ "$(ls "$work/u")" = "$(printf 'JOSÉ.svg\nZoë.svg')" ] && pass "files named after the names" || fail "files: $(ls "$work/u")"
diff -r "$work/u" "$work/l" >/dev/null && diff -r "$work/u" "$work/w" >/dev/null &&
  pass "the three lists give the same drawings" || fail "the lists' drawings differ"
iconv -f UTF-8 -t UTF-32 "$work/utf8.txt" >"$work/utf32.txt"
expect 4 "a UTF-32 list" --export "$work/kept.svg" --names "$work/utf32.txt"
said "the list is in UTF-32"

# Lines as the file numbers them; a name that begins like a heading is a
# name; what a list holds never reaches the terminal as it is.
printf 'Name,Class\n\nNAMEER,3b\n\n\xc5\x81UKASZ,4a\n"ANNE\nMARIE",4a\nMARIE",3b\nADAM,4a\n' >"$work/lines.csv"
printf 'ADAM\n\033]0;owned\007\033[2J\nE\000VE\n' >"$work/outside.txt"
expect 5 "a list with its lines" --export "$work/lines.pdf" --names "$work/lines.csv"
said "line 5: ŁUKASZ — the face Kerfline has no"
said "line 6: ANNE\x0aMARIE — a control character (U+000A)"
said "line 8: MARIE\",3b — a quote in a field not in quotes: row left out"
pdftotext -raw "$work/lines.pdf" - | grep -q NAMEER && pass "NAMEER drawn" || fail "NAMEER not drawn"
expect 5 "a list with control characters" --export "$work/outside.pdf" --names "$work/outside.txt"
said 'line 2: \x1b]0;owned\x07\x1b[2J — a control character (U+001B)'
said 'line 3: E\x00VE — a control character (U+0000)'
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f]' "$work/stderr" && fail "a control character on standard error" ||
  pass "no control character on standard error"

# Lists are read up to 10 MB, never further.
expect 4 "a device without end" --export "$work/kept.pdf" --names /dev/zero
said "Could not read /dev/zero: the list is larger than 10 MB"
# (A sparse file: its size alone refuses it, before a byte is read.)
printf ADAM >"$work/large.txt" && truncate -s 200M "$work/large.txt"
expect 4 "a one-line list of 200 MB" --export "$work/kept.pdf" --names "$work/large.txt"
said "the list is larger than 10 MB"
rm -f "$work/large.txt"
expect 0 "several names in rows in one DXF" --export "$work/rows.dxf" ADAM EVE LEO
/usr/bin/python3 - "$work/rows.dxf" <<'EOF' && pass "ezdxf reads three names' outlines in rows" || fail "the DXF of rows"
import sys, ezdxf
lines = list(ezdxf.readfile(sys.argv[1]).modelspace().query('POLYLINE'))
xs = [min(v.dxf.location.x for v in p.vertices) for p in lines]
assert len(lines) >= 3 and max(xs) - min(xs) > 100, (len(lines), xs)
EOF

# A list's patterns are checked as written: each that fails by its line,
# and the PDF written all the same.
printf 'ADAM\nEVE\n' >"$work/small.txt"
expect 6 "names too small for the bridge" --export "$work/small.pdf" --pack --size 20 --bridge 5 --names "$work/small.txt"
said "line 1: ADAM — "
said "line 2: EVE — "
[ "$(pdfinfo "$work/small.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')" = 1 ] && pass "the sheet is written" || fail "no PDF of the list"
expect 5 "a name that cannot be drawn comes before the check" --export "$work/small.pdf" --size 20 --bridge 5 ADAM $'\xc5\x81'

# Usage, files, printing: each status with its reason, nothing written half.
expect 2 "--size and --length" --export "$work/kept.pdf" --size 40 --length 100 A B
expect 2 "{name} in a PDF's name" --export "$work/{name}.pdf" A B
expect 2 "--printer without --print" --export "$work/kept.pdf" --printer X A B
expect 2 "--one-page with a list" --export "$work/kept.pdf" --one-page A B
expect 2 "no name" --export "$work/kept.pdf"
expect 3 "a queue that does not exist" --print --printer NoSuchQueue A B
said "there is no printer named NoSuchQueue"
expect 4 "a list that cannot be read" --export "$work/class.pdf" --names "$work/none.txt"
said "Could not read $work/none.txt"
echo original >"$work/kept.pdf"
expect 4 "a PDF into a folder that does not exist" --export "$work/none/names.pdf" A B
mkdir -p "$work/half/EVE.svg"
expect 4 "one SVG per name where a folder takes one name's place" --export "$work/half/{name}.svg" ADAM EVE
said "Could not write $work/half/EVE.svg"
[ "$(ls -A "$work/half")" = "EVE.svg" ] && pass "no file written, nothing left behind" || fail "left: $(ls -A "$work/half")"
expect 5 "only names that cannot be drawn" --export "$work/kept.pdf" $'\xc5\x81' $'\xe4\xb8\xad'
grep -qx original "$work/kept.pdf" && pass "the file there is kept" || fail "the file there was changed"

if [ "$failures" -eq 0 ]; then
  echo "the names list checks passed"
else
  echo "$failures check(s) failed"
  exit 1
fi
