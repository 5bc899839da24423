#!/usr/bin/env bash
# Sheets on the printer's paper, from the command line with no display:
# ".BARTHOLOMEW/" at 200 pt printed through a test CUPS queue whose default
# paper is A4 comes out on landscape A4 sheets, labelled as on Letter, every
# mark inside the queue's printable area, and joined it is as long as the
# same pattern printed on Letter; --paper names the paper for an export or
# a print whatever the queue's, and an unknown name is refused with the
# known ones. The PDF of the sheets follows the default printer's paper,
# and Letter without a print server.
#   paper.sh KERFLINE_BINARY SHEETS_CHECK FONT_FILE
# Needs the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it); exits 77 (skipped) without it or without poppler's and
# ImageMagick's tools.
set -uo pipefail

bin=$1
sheets_check=$2
font=$3
if [ -z "${KERFLINE_CUPS_DIR:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "skipped: no test CUPS server (scripts/test.sh starts one)"
  exit 77
fi
for tool in lpadmin lpstat pdfinfo pdftotext pdftoppm convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# Two queues of this test's own, on the same PDF driver: A4 and Letter by default.
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
a4=KerflinePaperA4
letter=KerflinePaperLetter
out_a4="$KERFLINE_CUPS_DIR/out/$a4.pdf"
out_letter="$KERFLINE_CUPS_DIR/out/$letter.pdf"
work=$(mktemp -d)
cleanup() {
  lpadmin -x "$a4" 2>/dev/null || true
  lpadmin -x "$letter" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
lpadmin -p "$a4" -E -v "file://$out_a4" -P "$ppd" -o PageSize=A4 2>/dev/null
lpadmin -p "$letter" -E -v "file://$out_letter" -P "$ppd" 2>/dev/null
source "$(dirname "$0")/cli-session.sh"

# Until QUEUE has no job left and has written FILE (a minute at most).
queue_pdf() {
  local queue=$1 file=$2
  for _ in $(seq 240); do
    if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ -s "$file" ]; then
      sleep 0.5  # the file is complete once CUPS has closed it
      return 0
    fi
    sleep 0.25
  done
  return 1
}
# Each page's size in points, "WxH", a line each.
page_sizes() { pdfinfo -f 1 -l 99 "$1" | awk '/^Page +[0-9]+ size:/ {printf "%.0fx%.0f\n", $4, $6}'; }
# True when FILE has COUNT pages, each one of the sizes given ("842x595").
pages_are() {
  local file=$1 count=$2
  shift 2
  local sizes
  sizes=$(page_sizes "$file")
  [ "$(grep -c . <<<"$sizes")" = "$count" ] || return 1
  local size
  while read -r size; do
    local ok=1
    for want in "$@"; do [ "$size" = "$want" ] && ok=0; done
    [ "$ok" = 0 ] || return 1
  done <<<"$sizes"
}

# ---- --paper on the command line
expect 0 "--help" --help
grep -q -- '--paper NAME' "$work/stdout" && pass "--help lists --paper" || fail "--help does not list --paper"
expect 2 "an unknown paper" --export "$work/x.pdf" --paper B4 ADAM
said 'unknown paper "B4": --paper takes Letter, Legal, Tabloid, A3, A4, A5 or A6'
expect 2 "--paper with no name" --export "$work/x.pdf" ADAM --paper
said "--paper takes Letter"
expect 2 "--paper given twice" --export "$work/x.pdf" --paper A4 --paper A3 ADAM

expect 0 "--paper a4 --export" --export "$work/a4.pdf" --paper a4 --size 200 .BARTHOLOMEW/
pages_are "$work/a4.pdf" 3 842x595 && pass "3 landscape A4 pages" || fail "pages: $(page_sizes "$work/a4.pdf" | tr '\n' ' ')"
expect 0 "--paper Tabloid --export" --export "$work/tabloid.pdf" --paper Tabloid --size 200 .BARTHOLOMEW/
pages_are "$work/tabloid.pdf" 2 1224x792 && pass "2 landscape Tabloid pages" ||
  fail "pages: $(page_sizes "$work/tabloid.pdf" | tr '\n' ' ')"

# ---- The PDF of the sheets follows the default printer's paper
PRINTER=$a4 expect 0 "--export with an A4 queue the default" --export "$work/default-a4.pdf" --size 200 .BARTHOLOMEW/
pages_are "$work/default-a4.pdf" 3 842x595 && pass "the default printer's A4" ||
  fail "pages: $(page_sizes "$work/default-a4.pdf" | tr '\n' ' ')"
PRINTER=$letter expect 0 "--export with a Letter queue the default" --export "$work/default-letter.pdf" --size 200 .BARTHOLOMEW/
pages_are "$work/default-letter.pdf" 3 792x612 && pass "the default printer's Letter" ||
  fail "pages: $(page_sizes "$work/default-letter.pdf" | tr '\n' ' ')"
CUPS_SERVER="$work/no-server.sock" PRINTER=$a4 expect 0 "--export with no print server" \
  --export "$work/no-server.pdf" --size 200 .BARTHOLOMEW/
pages_are "$work/no-server.pdf" 3 792x612 && pass "Letter without a print server" ||
  fail "pages: $(page_sizes "$work/no-server.pdf" | tr '\n' ' ')"

# ---- Printed through the A4 queue, and through the Letter one
# Prints .BARTHOLOMEW/ at 200 pt on QUEUE (with ARGS) and waits for FILE.
print_on() {
  local queue=$1 file=$2
  shift 2
  rm -f "$file"
  run --print --printer "$queue" --size 200 "$@" .BARTHOLOMEW/
  local got=$?
  [ "$got" = 0 ] || { fail "--print --printer $queue $*: exit $got: $(cat "$work/stderr")"; return 1; }
  queue_pdf "$queue" "$file" || { fail "$queue wrote no PDF"; return 1; }
}
# The sheets' labels, as on Letter.
labels_ok() {
  local file=$1 pages=$2 n
  for n in $(seq "$pages"); do
    local label join
    label=$(pdftotext -f "$n" -l "$n" "$file" - | tr -d '\f' | sed '/^\s*$/d')
    if [ "$n" = 1 ]; then
      join="Sheet 1 of $pages — lay sheet 2 over it, crosses on crosses; sheet 1 is not trimmed"
    else
      join="Sheet $n of $pages — lay it over sheet $((n - 1)), crosses on crosses; trim sheet $n on the dashed line"
    fi
    grep -qFx "$join" <<<"$label" && grep -qx '\.BARTHOLOMEW/, 200 pt, [0-9]*\.[0-9] mm long' <<<"$label" &&
      grep -qFx "50 mm" <<<"$label" || { echo "sheet $n says '$label'"; return 1; }
  done
}
# Everything drawn on each 300-dpi sheet PNG lies inside the printable area
# of the PPD's A4 or Letter (18 pt at the sides and 36 pt at the top and
# bottom of the portrait sheet; turned for a landscape one).
inside_printable() {
  local png box w h x y pw ph
  for png in "$@"; do
    read -r pw ph < <(identify -format '%w %h\n' "$png")
    box=$(convert "$png" -fuzz 10% -format '%@' info:)
    IFS='x+' read -r w h x y <<<"$box"
    local side=75 ends=150  # 18 and 36 pt at 300 dpi
    [ "$pw" -gt "$ph" ] && side=150 ends=75
    if [ "$x" -lt "$side" ] || [ $((x + w)) -gt $((pw - side)) ] || [ "$y" -lt "$ends" ] ||
      [ $((y + h)) -gt $((ph - ends)) ]; then
      echo "$(basename "$png"): ink at $box on ${pw}x$ph"
      return 1
    fi
  done
}

if print_on "$a4" "$out_a4"; then
  pages_are "$out_a4" 3 595x842 842x595 && pass "3 A4 sheets from the A4 queue" ||
    fail "sheets: $(page_sizes "$out_a4" | tr '\n' ' ')"
  labels_ok "$out_a4" 3 && pass "each A4 sheet says how it joins, its length and \"50 mm\"" || fail "the A4 sheets' labels"
  pdftoppm -r 300 -png "$out_a4" "$work/a4"
  inside_printable "$work"/a4-*.png && pass "every mark inside A4's printable area" || fail "a mark outside A4's printable area"
  QT_QPA_PLATFORM=offscreen "$sheets_check" --sheet 297x210 ".BARTHOLOMEW/" "$font" 200 "$work"/a4-*.png >"$work/a4-check.txt"
  status=$?
  cat "$work/a4-check.txt"
  [ "$status" = 0 ] && pass "the joined A4 sheets make the pattern at its size" || fail "the joined A4 sheets"
fi
if print_on "$letter" "$out_letter"; then
  pages_are "$out_letter" 3 612x792 792x612 && pass "3 Letter sheets from the Letter queue" ||
    fail "sheets: $(page_sizes "$out_letter" | tr '\n' ' ')"
  pdftoppm -r 300 -png "$out_letter" "$work/letter"
  inside_printable "$work"/letter-*.png && pass "every mark inside Letter's printable area" ||
    fail "a mark outside Letter's printable area"
  QT_QPA_PLATFORM=offscreen "$sheets_check" ".BARTHOLOMEW/" "$font" 200 "$work"/letter-*.png >"$work/letter-check.txt" ||
    fail "the joined Letter sheets: $(grep FAIL "$work/letter-check.txt")"
fi
# The same length on either paper.
length_of() { sed -n 's/^ok: joined ink length \([0-9.]*\) mm.*/\1/p' "$1"; }
if [ -n "$(length_of "$work/a4-check.txt" 2>/dev/null)" ] && [ -n "$(length_of "$work/letter-check.txt" 2>/dev/null)" ]; then
  a=$(length_of "$work/a4-check.txt") l=$(length_of "$work/letter-check.txt")
  awk -v a="$a" -v l="$l" 'BEGIN { d = a - l; exit !(d <= 0.3 && d >= -0.3) }' &&
    pass "joined, A4 ($a mm) as long as Letter ($l mm)" || fail "joined, A4 is $a mm and Letter $l mm long"
else
  fail "no joined length to compare"
fi

# --paper wins over the queue's own paper.
if print_on "$a4" "$out_a4" --paper Letter; then
  pages_are "$out_a4" 3 612x792 792x612 && pass "--paper Letter on the A4 queue prints Letter" ||
    fail "sheets: $(page_sizes "$out_a4" | tr '\n' ' ')"
fi

echo "paper: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
