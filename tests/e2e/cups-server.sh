#!/usr/bin/env bash
# A private CUPS server for the printing tests. Its queues:
#   KerflineTestPDF   the default: the Generic PDF PPD (landscape Plus90), jobs
#                     written to DIR/out/job.pdf
#   KerflineMinus90   a copy of that PPD with landscape Minus90 and uneven
#                     unprintable edges on Letter, jobs to DIR/out/minus90.pdf
#   KerflineFailing   a backend that always fails with a message (jobs abort)
#   cups-server.sh start DIR   starts it; prints the server's socket path
#   cups-server.sh stop DIR
# Tests reach it through CUPS_SERVER=DIR/cups.sock. With
# KERFLINE_CUPS_HISTORY=No the server keeps no record of finished jobs.
set -euo pipefail
cmd="${1:?start or stop}"
dir="${2:?state directory}"
queue="${KERFLINE_TEST_QUEUE:-KerflineTestPDF}"

case "$cmd" in
  stop)
    # cupsd writes its caches while shutting down: wait until it is gone so
    # the caller can remove the directory.
    if [ -f "$dir/cupsd.pid" ]; then
      pid="$(cat "$dir/cupsd.pid")"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    exit 0
    ;;
  start) ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -f "$ppd" ] || { echo "missing $ppd (cups-filters)" >&2; exit 1; }
mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,out,bin/backend}
chmod 1777 "$dir/spool/tmp"
chmod 0777 "$dir/out"
chmod 0755 "$dir"
sock="$dir/cups.sock"

# The system's filters and backends, plus one backend that fails every job.
for sub in /usr/lib/cups/*; do
  [ "$(basename "$sub")" = backend ] || ln -sfn "$sub" "$dir/bin/$(basename "$sub")"
done
for b in /usr/lib/cups/backend/*; do ln -sfn "$b" "$dir/bin/backend/$(basename "$b")"; done
cat > "$dir/bin/backend/kerfline-fail" <<'BACKEND'
#!/bin/sh
# Lists no devices; every job fails with a message the printer reports.
[ $# -eq 0 ] && exit 0
cat >/dev/null
echo "ERROR: Paper jam in tray 2" >&2
exit 1
BACKEND
chmod 0755 "$dir/bin/backend/kerfline-fail" "$dir/bin" "$dir/bin/backend"

# Landscape turned the other way, and four different unprintable edges on
# Letter (left 0.25, bottom 0.5, right 0.75, top 0.625 in).
minus90="$dir/minus90.ppd"
sed -e 's/^\*LandscapeOrientation: Plus90/*LandscapeOrientation: Minus90/' \
    -e 's|^\*ImageableArea Letter/Letter: .*|*ImageableArea Letter/Letter: "18 36 558 747"|' \
    -e 's/^\*ShortNickName: .*/*ShortNickName: "Kerfline Minus90 PDF"/' \
    -e 's/^\*NickName: .*/*NickName: "Kerfline Minus90 PDF"/' "$ppd" > "$minus90"
grep -q 'Minus90' "$minus90" && grep -q '"18 36 558 747"' "$minus90" ||
  { echo "could not derive the Minus90 PPD from $ppd" >&2; exit 1; }

cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
ServerBin $dir/bin
User lp
Group lp
CONF
cat > "$dir/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
WebInterface No
Browsing No
PreserveJobHistory ${KERFLINE_CUPS_HISTORY:-Yes}
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cp "$dir/cupsd.conf" "$dir/etc/cupsd.conf"
: > "$dir/etc/printers.conf"

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 </dev/null &
echo $! > "$dir/cupsd.pid"
for _ in $(seq 1 100); do [ -S "$sock" ] && break; sleep 0.1; done
[ -S "$sock" ] || { echo "cupsd did not start" >&2; cat "$dir/log/error_log" >&2 || true; exit 1; }

export CUPS_SERVER="$sock"
lpadmin -p "$queue" -E -v "file://$dir/out/job.pdf" -P "$ppd" 2>/dev/null
lpadmin -p KerflineMinus90 -E -v "file://$dir/out/minus90.pdf" -P "$minus90" 2>/dev/null
# For tests outside the one-at-a-time print tests that need a job to go
# through but never read it: they must not overwrite job.pdf under a reader.
lpadmin -p KerflineTestJobs -E -v "file://$dir/out/jobs.pdf" -P "$ppd" 2>/dev/null
lpadmin -p KerflineFailing -E -v "kerfline-fail:/jam" -P "$ppd" \
  -o printer-error-policy=abort-job 2>/dev/null
lpadmin -d "$queue"
echo "$sock"
