#!/usr/bin/env bash
# A private CUPS server for the printing tests, with one PDF queue that
# writes each job to a file.
#   cups-server.sh start DIR   starts it; prints the server's socket path
#   cups-server.sh stop DIR
# Tests reach it through CUPS_SERVER=DIR/cups.sock; jobs land in DIR/out/.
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
mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,out}
chmod 1777 "$dir/spool/tmp"
chmod 0777 "$dir/out"
chmod 0755 "$dir"
sock="$dir/cups.sock"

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
User lp
Group lp
CONF
cat > "$dir/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
WebInterface No
Browsing No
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
lpadmin -d "$queue"
echo "$sock"
