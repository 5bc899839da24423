#!/usr/bin/env bash
# The Debian package as a maker gets it: built by scripts/package.sh, its
# contents, dependencies and versions checked, passed through lintian and the
# desktop-entry and AppStream validators, installed with apt-get, started from
# the installed files in a real window on a private Xvfb server (and once more
# from a copy under another prefix), and removed again without a trace.
#   tests/package/check.sh [PACKAGE.deb]   (without a file it builds one)
# Run as root on Debian 12. Screenshots go to build-pkg/package-shots/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
export DEBIAN_FRONTEND=noninteractive
bash scripts/install-package-deps.sh

deb=${1:-}
if [ -z "$deb" ]; then
  bash scripts/package.sh
  deb=$(ls build-pkg/kerfline_*.deb)
fi
deb=$(realpath "$deb")
shots=$root/build-pkg/package-shots
work=$(mktemp -d /tmp/kerfline-package.XXXXXX)
app_id=example.kerfline.PatternPrinter

# The X session helpers set up a private display and define fail, pass, shot,
# wait_window and eventually; their clean-up also runs ours.
source tests/app/x-session.sh
passes=0
pass() { echo "ok: $*"; passes=$((passes + 1)); }
installed_here=
extra_cleanup() {
  if [ -n "$installed_here" ] && dpkg-query -W kerfline >/dev/null 2>&1; then
    apt-get purge -y -qq kerfline >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}

# --- The file: name, contents, control fields -------------------------------
version=$(sed -n 's/^project(Kerfline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kerfline_${version}_${arch}.deb" ] &&
  pass "package file $(basename "$deb")" ||
  fail "package file is $(basename "$deb"), not kerfline_${version}_${arch}.deb"

expected="./usr/bin/kerfline
./usr/share/applications/$app_id.desktop
./usr/share/doc/kerfline/changelog.gz
./usr/share/doc/kerfline/copyright
./usr/share/icons/hicolor/128x128/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/kerfline/fonts/FONTLOG.txt
./usr/share/kerfline/fonts/Kerfline.ttf
./usr/share/kerfline/fonts/Kerfline02.otf
./usr/share/kerfline/fonts/Kerfline03.otf
./usr/share/kerfline/fonts/LICENSE-Apache-2.0.txt
./usr/share/kerfline/fonts/LICENSE-DejaVu.txt
./usr/share/kerfline/fonts/LICENSE-LobsterTwo.txt
./usr/share/kerfline/fonts/LICENSE-RobotoSlab.txt
./usr/share/man/man1/kerfline.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
if [ "$files" = "$expected" ]; then
  pass "the package holds exactly the program, its fonts, desktop files, manual and documents"
else
  fail "package contents differ from the expected list:"
  diff <(echo "$expected") <(echo "$files") || true
fi

dpkg-deb -x "$deb" "$work/root"
for size in 48 128 256; do
  got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" 2>/dev/null || true)
  [ "$got" = "${size}x$size" ] && pass "icon ${size}x$size" || fail "the ${size}x$size icon is '$got'"
done
file -b "$work/root/usr/bin/kerfline" | grep -q "stripped" && ! file -b "$work/root/usr/bin/kerfline" | grep -q "not stripped" &&
  pass "binary stripped" || fail "binary not stripped: $(file -b "$work/root/usr/bin/kerfline")"

# The program never looks for its fonts in the tree it was built from (Qt's
# string literals are UTF-16, hence both encodings).
if { strings -a "$work/root/usr/bin/kerfline"; strings -a -e l "$work/root/usr/bin/kerfline"; } |
  grep -qF "$root/"; then
  fail "the binary names the source tree $root"
else
  pass "the binary names no path of the source tree"
fi

# Dependencies: the shared libraries, the CUPS client library among them, come
# versioned from dpkg-shlibdeps; Qt's platform plugins are named by us.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for want in 'libc6 (>=' 'libqt6widgets6 (>=' 'libqt6printsupport6 (>=' 'libcups2 (>=' 'qt6-qpa-plugins'; do
  [[ "$depends" == *"$want"* ]] && pass "depends on $want" || fail "no '$want' in Depends"
done

# One version everywhere: CMake's project, the changelog, AppStream, the manual.
changelog_version=$(zcat "$work/root/usr/share/doc/kerfline/changelog.gz" | dpkg-parsechangelog -l- -S Version || true)
metainfo_version=$(grep -o '<release version="[^"]*"' "$work/root/usr/share/metainfo/$app_id.metainfo.xml" |
  head -n 1 | cut -d'"' -f2 || true)
man_version=$(zcat "$work/root/usr/share/man/man1/kerfline.1.gz" | sed -n 's/^\.TH .*"Kerfline \([0-9.]*\)".*/\1/p' || true)
for v in "package:$(dpkg-deb -f "$deb" Version)" "changelog:$changelog_version" \
  "metainfo:$metainfo_version" "manual:$man_version" "program:$(sed -n 's/.*Version = "\(.*\)";/\1/p' app/Branding.h)"; do
  [ "${v#*:}" = "$version" ] && pass "${v%%:*} version $version" || fail "${v%%:*} version '${v#*:}', not $version"
done

# --- Lintian and the validators ----------------------------------------------
# No errors. Warnings we keep (any other fails):
#   none so far.
kept_warnings=()
# Tags are judged below; a non-zero exit means lintian itself did not run through.
lintian --fail-on none --tag-display-limit 0 --info "$deb" >"$work/lintian.txt" 2>&1 &&
  pass "lintian ran" || fail "lintian did not run through"
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; else pass "lintian: no errors"; fi
unkept=$({ grep '^W: ' "$work/lintian.txt" || true; } | awk '{print $3}' | sort -u | while read -r tag; do
  [[ " ${kept_warnings[*]} " == *" $tag "* ]] || echo "$tag"
done)
[ -z "$unkept" ] && pass "lintian: no warnings beyond the kept ones" || fail "lintian warnings: $unkept"

desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" >"$work/desktop.txt" 2>&1 &&
  ! grep -Eq '(error|warning):' "$work/desktop.txt" && pass "desktop-file-validate" ||
  { cat "$work/desktop.txt"; fail "desktop-file-validate"; }
cat "$work/desktop.txt"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" &&
  pass "appstreamcli validate" || fail "appstreamcli validate"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/kerfline.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] && pass "manual page formats without warnings" || fail "man: $man_warnings"

# --- Installed with apt-get --------------------------------------------------
if dpkg-query -W -f='${Status}' kerfline 2>/dev/null | grep -q "ok installed"; then
  fail "kerfline was already installed before this check; removing it first"
  apt-get purge -y -qq kerfline >/dev/null
fi
traces() { find /usr /etc /var/lib/dpkg/info -iname '*kerfline*' 2>/dev/null | LC_ALL=C sort; }
traces >"$work/traces-before.txt"
dpkg-query -W -f='${Package}\n' | LC_ALL=C sort >"$work/packages-before.txt"
installed_here=1
apt-get install -y -qq "$deb" >"$work/apt-install.txt" 2>&1 &&
  pass "apt-get install $(basename "$deb")" || { cat "$work/apt-install.txt"; fail "apt-get install"; }

# fontconfig does not know the pattern faces: only the program's own files can
# give them, and anything asking fontconfig for them gets a stand-in.
stand_in=$(fc-match -f '%{family}' Kerfline)
[[ "$stand_in" != Kerfline* ]] && pass "no system-wide Kerfline face (fontconfig offers '$stand_in')" ||
  fail "a Kerfline face is installed system-wide, so the check below proves nothing"

# The font files a running program has open (FreeType maps each face it draws with).
mapped_fonts() { grep -o '/[^ ]*/Kerfline[0-9]*\.[ot]tf' "/proc/$1/maps" 2>/dev/null | sort -u; }
maps_font() { mapped_fonts "$1" | grep -qx "$2"; }
only_fonts_under() { ! mapped_fonts "$1" | grep -qv "^$2/"; }

# Starts a program, waits for its window, types a name and shows each pattern
# face in turn through the Fonts menu; every face must come from `fonts`.
run_program() {
  local bin=$1 fonts=$2 tag=$3 main
  (cd "$work" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$bin" >>"$work/$tag.log" 2>&1) &
  app=$!
  if ! main=$(wait_window "^Kerfline Pattern Printer"); then
    fail "$tag: no main window"; cat "$work/$tag.log"; return
  fi
  pass "$tag: the main window appeared"
  sleep 1
  xdotool windowfocus --sync "$main" type --delay 40 ADAM
  sleep 0.5
  shot "$tag-Kerfline"
  eventually maps_font "$app" "$fonts/Kerfline.ttf" && pass "$tag: draws with $fonts/Kerfline.ttf" ||
    fail "$tag: Kerfline.ttf from $fonts is not in use (mapped: $(mapped_fonts "$app" | tr '\n' ' '))"
  local face key
  for face in Kerfline02 Kerfline03; do
    key=${face: -1}
    xdotool windowfocus --sync "$main" key alt+o
    sleep 0.4
    xdotool key "$key"
    sleep 0.5
    shot "$tag-$face"
    eventually maps_font "$app" "$fonts/$face.otf" && pass "$tag: draws with $fonts/$face.otf" ||
      fail "$tag: $face.otf from $fonts is not in use (mapped: $(mapped_fonts "$app" | tr '\n' ' '))"
  done
  only_fonts_under "$app" "$fonts" && pass "$tag: no pattern face from anywhere else" ||
    fail "$tag: pattern faces from elsewhere: $(mapped_fonts "$app" | tr '\n' ' ')"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
mkdir -p "$work/home"
command -v kerfline >/dev/null && [ "$(command -v kerfline)" = /usr/bin/kerfline ] &&
  pass "kerfline is on the PATH" || fail "kerfline is not /usr/bin/kerfline on the PATH"
run_program /usr/bin/kerfline /usr/share/kerfline/fonts installed
# The same files under another prefix find their own fonts, not /usr's.
run_program "$work/root/usr/bin/kerfline" "$work/root/usr/share/kerfline/fonts" relocated

# --- Removed without a trace -------------------------------------------------
apt-get purge -y -qq kerfline >"$work/apt-purge.txt" 2>&1 && pass "apt-get purge kerfline" ||
  { cat "$work/apt-purge.txt"; fail "apt-get purge"; }
installed_here=
# Packages apt pulled in for it go too (only those: nothing installed before).
dpkg-query -W -f='${Package}\n' | LC_ALL=C sort >"$work/packages-after.txt"
pulled=$(comm -13 "$work/packages-before.txt" "$work/packages-after.txt")
[ -n "$pulled" ] && apt-get purge -y -qq $pulled >/dev/null
traces >"$work/traces-after.txt"
diff "$work/traces-before.txt" "$work/traces-after.txt" >/dev/null &&
  pass "nothing of kerfline left under /usr, /etc or dpkg's records" ||
  { fail "left behind:"; comm -13 "$work/traces-before.txt" "$work/traces-after.txt"; }
while read -r f; do
  [ -e "${f#.}" ] && fail "left behind: ${f#.}"
done <<<"$files"
! dpkg-query -W kerfline >/dev/null 2>&1 && pass "dpkg no longer knows kerfline" || fail "dpkg still lists kerfline"

echo "package: $passes passed, $failures failed"
exit $((failures > 0))
