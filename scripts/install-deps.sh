#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and any
# further packages named as arguments. Run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev twm
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35 fonts-noto-color-emoji fontconfig
  libcups2-dev cups cups-filters poppler-utils
  libpolyclipping-dev qt6-svg-dev librsvg2-bin python3-ezdxf
  xvfb xdotool xclip imagemagick tesseract-ocr tesseract-ocr-eng
  libxcb1-dev
  "$@"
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
