#!/bin/sh
# Renders the PNG sizes of the program's icon from its SVG (rsvg-convert,
# Debian's librsvg2-bin).  The PNGs are kept in the repository, so building
# needs no SVG renderer; run this after changing the SVG.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quillbox.svg -o "quillbox-$size.png"
done
