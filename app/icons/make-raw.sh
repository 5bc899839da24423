#!/usr/bin/env bash
# Remakes the icons the program loads (raw 8-bit RGBA, no image decoder or
# plugin needed at start-up) from their sources: the tool-bar pictures
# (*.png here) and the application icon (data/icons/*.svg). Needs
# rsvg-convert (librsvg2-bin) and convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128; do
  rsvg-convert -w "$size" -h "$size" ../../data/icons/example.kerfline.PatternPrinter.svg \
    -o "application-$size.png"
done
for png in *.png; do
  convert "$png" -depth 8 "rgba:${png%.png}.rgba"
done
