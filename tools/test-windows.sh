#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# test-windows.sh [--gui | --gui-if-cached] [CTEST ARGUMENTS]
# Cross-builds Nubrel for 64-bit Windows with mingw-w64 and runs its tests under Wine, with
# warnings as errors. Installs what is missing first (apt-get, non-interactive), builds
# GoogleTest for the target from Debian's sources once, and starts every run with a fresh
# Wine prefix inside the build folder. Needs no display.
#
#   (always)          the command-line parts, linked statically, into build-win/: model,
#                     link, the emulator, nubrelctl.exe, nubrel-emu.exe and their test
#                     programs; the arguments go to this ctest (for example -R model)
#   --gui             then the program itself against the Qt for mingw that
#                     tools/qt-mingw.sh builds (about an hour the first time, then cached),
#                     into build-win-gui/: its GUI tests under Wine (offscreen platform),
#                     and the MSI, installed with msiexec and started from where it went
#   --gui-if-cached   the same when that Qt is already built; otherwise one line says the
#                     GUI part was skipped
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win_name=test-windows
# shellcheck source=tools/windows-build.sh
. "$top/tools/windows-build.sh"

gui=none
case "${1:-}" in
  --gui) gui=always; shift ;;
  --gui-if-cached) gui=cached; shift ;;
esac

win_install_packages cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64 libtomlplusplus-dev
win_build_gtest
win_build_cli
unset DISPLAY WAYLAND_DISPLAY
win_fresh_prefix "$win_build/wineprefix"
# However the tests end, let the prefix's wineserver stop before returning.
trap '"$win_wineserver" -k >/dev/null 2>&1 || true' EXIT
win_phase "running the command-line parts' tests under Wine"
ctest --test-dir "$win_build" --output-on-failure -j2 "$@"
"$win_wineserver" -k >/dev/null 2>&1 || true

qt=""
case $gui in
  none)
    win_phase "done"
    exit 0
    ;;
  cached)
    if ! qt=$("$top/tools/qt-mingw.sh" --cached 2>/dev/null); then
      echo "test-windows: the GUI part was skipped: no Qt for mingw is cached (tools/qt-mingw.sh builds it; test-windows.sh --gui runs it)" >&2
      exit 0
    fi
    ;;
  always)
    qt=$("$top/tools/qt-mingw.sh" --low-priority | tail -n1)
    ;;
esac

win_install_packages wixl fonts-ipafont-gothic groff
win_build_gui "$qt"
win_fresh_prefix "$win_gui_build/wineprefix"
win_phase "running the GUI tests under Wine"
ctest --test-dir "$win_gui_build" --output-on-failure -j2 -L gui

win_phase "making the MSI and installing it under Wine"
msi=$("$top/tools/make-msi.sh" "$win_gui_build")
"$win_wine" msiexec /i "$(win_path "$msi")" /qn >/dev/null 2>&1
installed="$WINEPREFIX/drive_c/Program Files/Nubrel"
for program in nubrel.exe nubrelctl.exe nubrel-emu.exe Qt6Widgets.dll platforms/qwindows.dll qt.conf doc/nubrel.html; do
  if [ ! -f "$installed/$program" ]; then
    echo "test-windows: the MSI did not install $program into $installed" >&2
    exit 1
  fi
done
version=$(sed -n 's/^project(Nubrel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
started=$("$win_wine" "$installed/nubrel.exe" --version 2>/dev/null | tr -d '\r')
if [ "$started" != "nubrel $version" ]; then
  echo "test-windows: the installed nubrel.exe --version printed '$started', not 'nubrel $version'" >&2
  exit 1
fi
# The Start menu's programs folder: the machine's or the user's, as Windows Installer chose.
if [ -z "$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Nubrel.lnk' -print -quit)" ]; then
  echo "test-windows: the MSI made no Start-menu shortcut" >&2
  exit 1
fi
win_phase "done: $msi installs and starts"
