#!/usr/bin/env bash
# Installs what building and checking the Debian package need beyond
# scripts/install-deps.sh: the icon renderer, Debian's package tools and the
# validators of the desktop entry and the AppStream file. Run as root.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" \
  librsvg2-bin dpkg-dev file \
  lintian desktop-file-utils appstream man-db
