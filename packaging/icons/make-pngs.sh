#!/usr/bin/env bash
# Renders the committed PNG icons from the SVG (librsvg2-bin's rsvg-convert). Run it after
# changing the SVG, and commit the PNGs: the build only copies them.
set -euo pipefail
cd "$(dirname "$0")/hicolor"
svg=scalable/apps/io.github.brimlet.Brimlet.svg
for s in 16 32 48 256; do
    mkdir -p "${s}x${s}/apps"
    rsvg-convert -w "$s" -h "$s" "$svg" -o "${s}x${s}/apps/io.github.brimlet.Brimlet.png"
done
