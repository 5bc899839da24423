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
[ "$(pdftotext "$work/bart.pdf" - | grep -cx "50 mm")" = "$pages" ] && pass "a scale bar on every sheet" ||
  fail "not every sheet says \"50 mm\""

expect 0 "a one-page PDF, outline only, in red" --export "$work/leo.pdf" --one-page --outline --colour '#ff0000' LEO
size=$(pdfinfo "$work/leo.pdf" | awk -F': *' '/^Page size:/ {print $2}')
case "$size" in
  *letter* | "792 x 612"*) fail "a Letter page instead of the pattern's size" ;;
  *) pass "one page the pattern's size ($size)" ;;
esac
# The page is the ink (the SVG's size) and 10 mm on each side, to 0.05 mm.
expect 0 "a one-page PDF of .ADAM/" --export "$work/adam.pdf" --one-page .ADAM/
expect 0 "the same as SVG" --export "$work/adam.svg" .ADAM/
read -r pw ph < <(pdfinfo "$work/adam.pdf" | awk '/^Page size:/ {print $3 * 25.4 / 72, $5 * 25.4 / 72}')
read -r sw sh < <(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)mm" height="\([0-9.]*\)mm".*/\1 \2/p' "$work/adam.svg")
if awk -v pw="$pw" -v ph="$ph" -v sw="$sw" -v sh="$sh" \
  'BEGIN { d1 = pw - sw - 20; d2 = ph - sh - 20; exit !(sw > 0 && d1 * d1 < 0.0025 && d2 * d2 < 0.0025) }'; then
  pass "the one page is the ink and 10 mm round it ($pw x $ph mm for $sw x $sh mm)"
else
  fail "the one page is $pw x $ph mm for ink of $sw x $sh mm"
fi

echo original >"$work/kept.svg"
# Any installed family as fontconfig names it, in any of its styles.
expect 0 "Z003 by its name in small letters, bold" --export "$work/z.svg" --font z003 --style Bold --size 100 Lilian
expect 0 "Z003 upright" --export "$work/z-upright.svg" --font z003 --size 100 Lilian
cmp -s "$work/z.svg" "$work/z-upright.svg" && fail "--style Bold drew the same pattern" || pass "--style Bold draws another pattern"
expect 0 "a face's own style name, in any case" --export "$work/dv.svg" --font "dejavu sans" --style "bold oblique" --size 60 Lilian
expect 2 "a style the face does not have" --export "$work/kept.svg" --font "DejaVu Sans" --style Wobbly LEO
said "DejaVu Sans has no style Wobbly; its styles: Book, Bold, Oblique, Bold Oblique"
expect 2 "a style of a pattern face" --export "$work/kept.svg" --style Bold LEO

# A character the face lacks is never drawn from another face.
expect 5 "a name with a character the face lacks" --export "$work/kept.svg" Łukasz
said "name 1: Łukasz — the face Kerfline has no “Ł” (U+0141)"
expect 5 "the same with wings, printed" --print --wings Łukasz
said "name 1: Łukasz — the face Kerfline has no “Ł” (U+0141)"

# Every pattern written is checked as the window checks it: exit 6 names
# each that fails, and the files are written all the same.
expect 0 "a pattern that passes at the bridge and blade given" --export "$work/leo100.svg" --size 100 --bridge 1 --blade 0.5 LEO
expect 6 "a pattern too small for a 5 mm bridge" --export "$work/leo20.svg" --size 20 --bridge 5 LEO
said "name 1: LEO — "
said "than 5.0 mm"
said " — raise the size or choose another font"
rsvg-convert -o "$work/leo20.png" "$work/leo20.svg" && pass "its SVG is written whole" || fail "no SVG of the failed pattern"
expect 6 "several names, one SVG each" --export "$work/{name}-20.svg" --size 20 --bridge 5 ADAM .EVE/
said "name 1: ADAM — "
said "name 2: .EVE/ — "
[ -s "$work/ADAM-20.svg" ] && [ -s "$work/EVE-20.svg" ] && pass "both written" || fail "files: $(ls "$work")"
expect 2 "a bridge too narrow" --export "$work/kept.svg" --bridge 0.1 LEO
said "--bridge takes a width in millimetres from 0.3 mm to 5.0 mm"
expect 2 "a bridge that is no number" --export "$work/kept.svg" --bridge wide LEO
expect 2 "a blade too wide" --export "$work/kept.svg" --blade 3 LEO
expect 2 "a blade too thin" --export "$work/kept.svg" --blade 0.05 LEO
expect 2 "no blade width" --export "$work/kept.svg" LEO --blade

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

# A cutter's kerf: the outline 0.2 mm longer and taller, in SVG and DXF alike;
# a board: the largest size whose ink fits it.
for kind in svg dxf; do
  expect 0 "$kind without a kerf" --export "$work/plain.$kind" --size 150 ADAM
  expect 0 "$kind with --kerf 0.2" --export "$work/kerf.$kind" --size 150 --kerf 0.2 ADAM
done
/usr/bin/python3 - "$work" <<'EOF2' && pass "--kerf 0.2: 0.2 mm longer and taller in SVG and DXF" || fail "the kerf's size"
import re, sys, ezdxf
w = sys.argv[1]
def svg(f):
    t = open(f).read()
    return [float(v) for v in re.search(r'width="([0-9.]+)mm" height="([0-9.]+)mm"', t).groups()]
def dxf(f):
    pts = [v for p in ezdxf.readfile(f).modelspace().query('POLYLINE') for v in p.points()]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return [max(xs) - min(xs), max(ys) - min(ys)]
for size in (svg, dxf):
    kind = 'svg' if size is svg else 'dxf'
    a, b = size(f"{w}/plain.{kind}"), size(f"{w}/kerf.{kind}")
    assert all(abs((y - x) - 0.2) <= 0.02 for x, y in zip(a, b)), (kind, a, b)
EOF2
expect 2 "--kerf for the sheets" --export "$work/sheets.pdf" --kerf 0.2 ADAM
expect 2 "--kerf beyond 1 mm" --export "$work/k.svg" --kerf 1.5 ADAM
for face in Kerfline "DejaVu Sans"; do
  expect 0 "--board 600x150 in $face" --export "$work/board.svg" --font "$face" --board 600x150 ADAM
  /usr/bin/python3 - "$work/board.svg" <<'EOF2' && pass "ink within 600 x 150, one side within 0.3 mm" || fail "the board's fit: $(grep -o 'width="[^"]*" height="[^"]*"' "$work/board.svg")"
import re, sys
w, h = (float(v) for v in re.search(r'width="([0-9.]+)mm" height="([0-9.]+)mm"', open(sys.argv[1]).read()).groups())
assert w <= 600.001 and h <= 150.001 and (600 - w <= 0.3 or 150 - h <= 0.3), (w, h)
EOF2
done
expect 2 "--board and --size" --export "$work/b.svg" --board 600x150 --size 90 ADAM
expect 2 "--board without a height" --export "$work/b.svg" --board 600 ADAM

# A saved pattern is the whole job: the same bytes as its options give, and
# what it sets is not asked for again.
cat >"$work/order.kerfline" <<'EOF2'
{
  "format": "kerfline-pattern", "version": 1, "text": ".LEO/", "face": "kerfline02",
  "size": 133.25, "colour": "#102030", "unit": "mm", "mirror": false,
  "cut": { "bridge": 1.2, "blade": 0.4 }
}
EOF2
for kind in svg dxf pdf; do
  expect 0 "a pattern file as $kind" --export "$work/file.$kind" "$work/order.kerfline"
  expect 0 "the same job by options as $kind" --export "$work/opts.$kind" --font Kerfline02 --size 133.25 \
    --colour '#102030' --bridge 1.2 --blade 0.4 .LEO/
  # A PDF says when it was made: that line apart, the same bytes.
  cmp -s <(grep -av CreationDate "$work/file.$kind") <(grep -av CreationDate "$work/opts.$kind") &&
    pass "the pattern file's $kind is the options' $kind" ||
    fail "the pattern file's $kind differs from the options'"
done
sed 's/"mirror": false/"mirror": true/' "$work/order.kerfline" >"$work/mirrored.kerfline"
expect 0 "a mirrored pattern file" --export "$work/file-m.svg" "$work/mirrored.kerfline"
expect 0 "the same by options, --mirror" --export "$work/opts-m.svg" --font Kerfline02 --size 133.25 \
  --colour '#102030' --bridge 1.2 --blade 0.4 --mirror .LEO/
cmp -s "$work/file-m.svg" "$work/opts-m.svg" && ! cmp -s "$work/file-m.svg" "$work/file.svg" &&
  pass "a mirrored pattern file is mirrored as --mirror mirrors" || fail "the mirrored pattern file's SVG"
expect 2 "a pattern file and --size" --export "$work/x.svg" --size 90 "$work/order.kerfline"
said "--size is the pattern file's to set"
expect 2 "a pattern file and a name" --export "$work/x.svg" "$work/order.kerfline" ANN
sed 's/"version": 1/"version": 9/' "$work/order.kerfline" >"$work/newer.kerfline"
expect 4 "a pattern file from a newer version" --export "$work/x.svg" "$work/newer.kerfline"
said "newer version"
expect 4 "a pattern file that is not there" --export "$work/x.svg" "$work/none.kerfline"
# Mirrored for the back of a board. Pixels differing (beyond antialiasing)
# between image B turned over left to right and image A.
flopped_apart() { convert "$2" -flop "$work/flop.png" && compare -metric AE -fuzz 10% "$work/flop.png" "$1" null: 2>&1; }
apart() { compare -metric AE -fuzz 10% "$2" "$1" null: 2>&1; }
# Drawings: the same page turned over, rendered to the same width so both
# fall on the same pixel grid.
expect 0 "SVG without --mirror" --export "$work/plain.svg" --size 150 ADAM
expect 0 "SVG with --mirror" --export "$work/mirror.svg" --size 150 --mirror ADAM
rsvg-convert -w 700 -a -b white -o "$work/plain.png" "$work/plain.svg"
rsvg-convert -w 700 -a -b white -o "$work/mirror.png" "$work/mirror.svg"
[ "$(flopped_apart "$work/plain.png" "$work/mirror.png")" = 0 ] && [ "$(apart "$work/plain.png" "$work/mirror.png")" -gt 10000 ] &&
  pass "the mirrored SVG is the plain one turned over" || fail "the mirrored SVG: $(flopped_apart "$work/plain.png" "$work/mirror.png") pixels apart"
expect 0 "one-page PDF without --mirror" --export "$work/plain.pdf" --size 150 --one-page ADAM
expect 0 "one-page PDF with --mirror" --export "$work/mirror.pdf" --size 150 --one-page --mirror ADAM
pdftoppm -scale-to-x 800 -scale-to-y -1 -singlefile -png "$work/plain.pdf" "$work/plain"
pdftoppm -scale-to-x 800 -scale-to-y -1 -singlefile -png "$work/mirror.pdf" "$work/mirror"
[ "$(flopped_apart "$work/plain.png" "$work/mirror.png")" = 0 ] &&
  pass "the mirrored one-page PDF is the plain one turned over" || fail "the mirrored one-page PDF: $(flopped_apart "$work/plain.png" "$work/mirror.png") pixels apart"
expect 0 "DXF without --mirror" --export "$work/plain.dxf" --size 150 ADAM
expect 0 "DXF with --mirror" --export "$work/mirror.dxf" --size 150 --mirror ADAM
/usr/bin/python3 - "$work" <<'EOF2' && pass "the mirrored DXF is the plain one turned over in the same bounds, each contour winding as before" || fail "the mirrored DXF"
import sys, ezdxf
w = sys.argv[1]
def contours(f):
    return [[(round(v[0], 3), round(v[1], 3)) for v in p.points()] for p in ezdxf.readfile(f).modelspace().query('POLYLINE')]
def area(c):  # signed: its sign is the way the contour winds
    return round(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(c, c[1:] + c[:1])) / 2, 1)
a, b = contours(f"{w}/plain.dxf"), contours(f"{w}/mirror.dxf")
right = max(x for c in a for x, _ in c)
assert min(x for c in b for x, _ in c) == 0 and max(x for c in b for x, _ in c) == right, (right,)
assert sorted((round(right - x, 3), y) for c in a for x, y in c) == sorted(p for c in b for p in c)
assert sorted(area(c) for c in a) == sorted(area(c) for c in b)
EOF2
# Sheets: page for page the plain sheets turned over within the text
# rectangle, marks and all, the labels and scale bar as they stand. At 50
# dpi a landscape Letter page is 550 x 425 pixels and its text rectangle
# 39.4..510.6 x 50..375; its clip rounds to the device's pixels, so a
# pixel at each side is left out. A names list's names are text, whose
# glyphs a rasteriser sets on whole pixels (though the file places them
# exactly): there, ink is matched to ink within a pixel.
# Pixels of area $3 where image $1 has ink and image $2 none within a pixel.
far() {
  convert \( "$1" -colorspace gray -negate -threshold 50% \) \
    \( "$2" -colorspace gray -negate -threshold 50% -morphology Dilate Square:1 -negate \) \
    -compose Multiply -composite -crop "$3" +repage -format '%[fx:round(mean*w*h)]' info:
}
mirrored_sheets() {
  local what=$1 pages
  shift
  expect 0 "$what" --export "$work/plain.pdf" "$@"
  expect 0 "$what, mirrored" --export "$work/mirror.pdf" --mirror "$@"
  pages=$(pdfinfo "$work/plain.pdf" | awk '/^Pages:/ {print $2}')
  [ "$(pdfinfo "$work/mirror.pdf" | awk '/^Pages:/ {print $2}')" = "$pages" ] && pass "$what: $pages sheets either way" ||
    fail "$what: $pages sheets, mirrored $(pdfinfo "$work/mirror.pdf" | awk '/^Pages:/ {print $2}')"
  # The labels' band below the text rectangle (in points).
  labels() { pdftotext -r 72 -x 0 -y 540 -W 792 -H 50 "$1" - | grep -v '^\s*$'; }
  [ -n "$(labels "$work/plain.pdf")" ] && [ "$(labels "$work/mirror.pdf")" = "$(labels "$work/plain.pdf")" ] &&
    pass "$what: the same labels" || fail "$what: the labels differ: $(labels "$work/mirror.pdf")"
  rm -f "$work"/plain-*.png "$work"/mirror-*.png
  pdftoppm -r 50 -png "$work/plain.pdf" "$work/plain"
  pdftoppm -r 50 -png "$work/mirror.pdf" "$work/mirror"
  local bad=0 page other area
  for page in "$work"/plain-*.png; do
    other=$work/mirror-${page##*/plain-}
    convert "$other" -flop "$work/turned.png"
    # The marks above the text rectangle, exactly.
    convert "$page" -crop 550x50+0+0 +repage "$work/a.png" && convert "$work/turned.png" -crop 550x50+0+0 +repage "$work/b.png"
    [ "$(apart "$work/a.png" "$work/b.png")" = 0 ] || { bad=$((bad + 1)); echo "${page##*/}: the marks are not turned over"; }
    # The pattern inside it.
    area=467x326+41+50
    [ "$(far "$page" "$work/turned.png" $area)" -le 20 ] && [ "$(far "$work/turned.png" "$page" $area)" -le 20 ] ||
      { bad=$((bad + 1)); echo "${page##*/}: the pattern is not turned over"; }
    convert "$page" -crop 355x31+98+377 +repage "$work/a.png" && convert "$other" -crop 355x31+98+377 +repage "$work/b.png"
    [ "$(apart "$work/a.png" "$work/b.png")" = 0 ] || { bad=$((bad + 1)); echo "${page##*/}: the label is not as it stands"; }
  done
  [ "$bad" = 0 ] && pass "$what: each sheet turned over within its text rectangle, its label readable" ||
    fail "$what: $bad sheet areas wrong"
}
mirrored_sheets "sheets of .BARTHOLOMEW/ at 200 pt" --size 200 .BARTHOLOMEW/
mirrored_sheets "a list, each name on sheets of its own" --size 200 .BARTHOLOMEW/ LEO
mirrored_sheets "a packed list" --size 90 --pack ADAM EVE LEO MARGARET
expect 2 "--mirror twice" --export "$work/m.svg" --mirror --mirror ADAM
said "--mirror is given more than once"

echo "command line: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
