#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the program icon res/nubrel.svg to the PNG sizes that are installed and built in
# (res/nubrel-SIZE.png). Run it after changing the SVG and commit the PNGs; it needs
# rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$top/res/nubrel.svg" -o "$top/res/nubrel-$size.png"
done
