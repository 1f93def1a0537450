#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make-msi.sh BUILD_DIR
# Makes the Windows installer from a Windows build with the program (tools/test-windows.sh
# --gui builds one in build-win-gui/): installs the build into BUILD_DIR/msi-stage, flat as
# it goes under Program Files\Nubrel, lists its files for wixl (wixl-heat) and builds
# BUILD_DIR/nubrel-VERSION-x64.msi from res/windows/nubrel.wxs. Prints the MSI's path.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: make-msi.sh BUILD_DIR (a configured Windows build)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
stage="$build/msi-stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
# Program Files\Nubrel holds the programs and their DLLs together, the manual in doc\.
mv "$stage/bin/"* "$stage/"
rmdir "$stage/bin"
for program in nubrel.exe nubrelctl.exe nubrel-emu.exe; do
  if [ ! -f "$stage/$program" ]; then
    echo "make-msi: $program was not installed from $build" >&2
    exit 1
  fi
done
(cd "$build" && find msi-stage -type f | LC_ALL=C sort |
  wixl-heat -p msi-stage/ --component-group NubrelFiles --var var.SourceDir --directory-ref INSTALLDIR --win64) \
  >"$build/msi-files.wxs"
msi="$build/nubrel-$version-x64.msi"
# wixl takes the files' paths relative to where it runs.
(cd "$build" && wixl -a x64 -D SourceDir=msi-stage -D Win64=yes -D Version="$version" -o "$msi" \
  "$top/res/windows/nubrel.wxs" msi-files.wxs)
echo "$msi"
