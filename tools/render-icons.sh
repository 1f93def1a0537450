#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the program icon res/nubrel.svg to the PNG sizes that are installed and built in
# (res/nubrel-SIZE.png). Run it after changing the SVG and commit the PNGs; it needs
# rsvg-convert (Debian package librsvg2-bin). Also writes the Windows icon from them.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$top/res/nubrel.svg" -o "$top/res/nubrel-$size.png"
done

# The Windows icon (res/windows/nubrel.ico, built into nubrel.exe): the PNGs of the sizes
# Windows shows, stored as they are in one ICO file (PNG entries, 32 bits per pixel).
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
ico_sizes=(16 24 32 48 64 256)
{
  le16 0; le16 1; le16 ${#ico_sizes[@]}
  offset=$((6 + 16 * ${#ico_sizes[@]}))
  for size in "${ico_sizes[@]}"; do
    bytes=$(stat -c %s "$top/res/nubrel-$size.png")
    dim=$((size == 256 ? 0 : size))
    printf "\\x$(printf %02x $dim)\\x$(printf %02x $dim)\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${ico_sizes[@]}"; do cat "$top/res/nubrel-$size.png"; done
} >"$top/res/windows/nubrel.ico"
