#!/usr/bin/env bash
# Renders the PNG sizes of the icon from zarnex.svg (run after changing the SVG; the PNGs are kept
# in the repository so that the build needs no renderer).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" zarnex.svg -o "zarnex-$size.png"
done
