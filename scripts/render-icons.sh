#!/usr/bin/env bash
# Renders the application icon's PNG sizes for the hicolor theme from its SVG. The PNGs are
# kept in the repository, so only whoever changes the SVG runs this (needs rsvg-convert from
# librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/icons/hicolor/scalable/apps/com.vintral.translator.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  out="$here/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out/com.vintral.translator.png"
done
