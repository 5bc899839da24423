#!/usr/bin/env bash
# Installs what building and checking the Debian package need beyond
# scripts/install-deps.sh: the icon renderer, Debian's package tools and the
# validators of the desktop entry and the AppStream file. Run as root.
set -euo pipefail

packages=(
  librsvg2-bin dpkg-dev file
  lintian desktop-file-utils appstream man-db
  xvfb xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
