# What the real-window print checks share, sourced with the queue's name:
#   source print-session.sh QUEUE
# Without the test CUPS server (KERFLINE_CUPS_DIR, CUPS_SERVER: scripts/test.sh
# starts it) or poppler's and ImageMagick's tools it exits 77 (skipped).
# Otherwise: an X session of its own (x-session.sh), a CUPS queue QUEUE that
# writes $out and is the program's default through PRINTER, so no other
# test's jobs land in its file, and a work folder $work; both go at exit.
if [ -z "${KERFLINE_CUPS_DIR:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "skipped: no test CUPS server (scripts/test.sh starts one)"
  exit 77
fi
for tool in lpadmin pdfinfo pdftotext pdftoppm import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/x-session.sh"

queue=$1
out="$KERFLINE_CUPS_DIR/out/$queue.pdf"
rm -f "$out"
lpadmin -p "$queue" -E -v "file://$out" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
export PRINTER=$queue
work=$(mktemp -d)
extra_cleanup() {
  lpadmin -x "$queue" 2>/dev/null || true
  rm -rf "$work"
}

# Exports a pattern to SVG file SVG with the command line's ARGS and tells
# whether it renders within 0.1 mm of the printed sheet SHEET (a 600-dpi
# PNG), both at 600 dpi and aligned by the ink's corner ($compare):
#   svg_matches_print SHEET SVG ARGS...
svg_matches_print() {
  local sheet=$1 svg=$2
  shift 2
  "$bin" --export "$svg" "$@" >>"${KERFLINE_LOG:-/dev/null}" 2>&1 &&
    rsvg-convert -d 600 -p 600 -b white -o "${svg%.svg}-svg.png" "$svg" &&
    "$compare" "$sheet" "${svg%.svg}-svg.png" 600 0.1
}
