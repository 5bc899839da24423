#!/usr/bin/env bash
# The command line as a script uses it, with no display at all: each kind of
# file written and read back with the tools a cutter or print shop uses, and
# each exit status with its message on standard error.
#   command_line.sh KERFLINE_BINARY
set -uo pipefail

bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/cli-session.sh"

expect 0 "--help" --help
grep -q '^Usage: kerfline --export FILE' "$work/stdout" && pass "the usage is printed" || fail "no usage"
expect 0 "--version" --version
grep -qE '^kerfline [0-9]+\.[0-9]+' "$work/stdout" && pass "the version is printed" || fail "no version"

expect 0 "SVG of .LEO/ at 200 pt" --export "$work/leo.svg" --size 200 .LEO/
if rsvg-convert -d 100 -p 100 -o "$work/leo.png" "$work/leo.svg"; then
  width=$(identify -format '%w' "$work/leo.png")
  # 235.5 mm at 100 dpi is 927 pixels.
  [ "$width" -ge 925 ] && [ "$width" -le 929 ] && pass "the SVG renders 235.5 mm wide" || fail "the SVG renders $width px wide"
else
  fail "librsvg cannot read the SVG"
fi

expect 0 "DXF in Kerfline03, named in small letters" --export "$work/leo.dxf" --font kerfline03 --size 100 LEO
/usr/bin/python3 - "$work/leo.dxf" <<'EOF' && pass "ezdxf reads the DXF in millimetres" || fail "ezdxf cannot read the DXF"
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
lines = list(doc.modelspace().query('POLYLINE'))
assert doc.header['$INSUNITS'] == 4, doc.header['$INSUNITS']
assert lines and all(p.is_closed for p in lines), len(lines)
EOF

expect 0 "PDF of the sheets as printed" --export "$work/bart.pdf" --size 400 .BARTHOLOMEW/
pages=$(pdfinfo "$work/bart.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "${pages:-0}" -gt 1 ] && pass "$pages sheets" || fail "the sheets' PDF has ${pages:-no} pages"
pdftotext "$work/bart.pdf" - | grep -q "Sheet 1 of $pages" && pass "labelled sheets" || fail "no sheet labels"

expect 0 "a one-page PDF, outline only, in red" --export "$work/leo.pdf" --one-page --outline --colour '#ff0000' LEO
size=$(pdfinfo "$work/leo.pdf" | awk -F': *' '/^Page size:/ {print $2}')
case "$size" in
  *letter* | "792 x 612"*) fail "a Letter page instead of the pattern's size" ;;
  *) pass "one page the pattern's size ($size)" ;;
esac

echo original >"$work/kept.svg"
expect 2 "no TEXT" --export "$work/kept.svg"
expect 2 "no --export" LEO
expect 2 "an unknown option" --export "$work/kept.svg" --bold LEO
expect 2 "an unknown file kind" --export "$work/leo.png" LEO
expect 2 "a size out of range" --export "$work/kept.svg" --size 5 LEO
expect 2 "a colour by name" --export "$work/kept.svg" --colour red LEO
expect 2 "a font that is not installed" --export "$work/kept.svg" --font "No Such Face" LEO
expect 2 "--one-page for an SVG" --export "$work/kept.svg" --one-page LEO
grep -q "one-page is for a PDF" "$work/stderr" && pass "the reason is told" || fail "stderr: $(cat "$work/stderr")"
expect 4 "a folder that does not exist" --export "$work/none/leo.svg" LEO
grep -q "Could not write $work/none/leo.svg" "$work/stderr" && pass "the reason is told" || fail "stderr: $(cat "$work/stderr")"
mkdir "$work/taken.svg"
expect 4 "a folder in the file's place" --export "$work/taken.svg" LEO
expect 5 "nothing to draw" --export "$work/kept.svg" "   "
[ "$(cat "$work/kept.svg")" = original ] && pass "failed runs left the file alone" || fail "a failed run changed the file"
leftovers=$(find "$work" -name '.*' -newer "$work/kept.svg" | wc -l)
[ "$leftovers" = 0 ] && pass "no half-written files" || fail "$leftovers temporary files left"

echo "command line: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
