#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds what is missing of the Windows program (the Qt for mingw of tools/qt-mingw.sh, about
# an hour the first time; then build-win-gui/) and runs nubrel.exe under Wine against an
# emulated converter, nubrel-emu.exe on a named pipe, as tools/run.sh does on Linux. The
# emulator keeps its settings and image in the user's state folder (converter-windows.state),
# so edits survive. Every run starts with a fresh Wine prefix in the build folder, with
# Debian's IPA Gothic fonts in its Fonts folder so that Japanese text renders. Needs a
# display (a desktop session, or Xvfb). Arguments go to nubrel.exe.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win_name=run-windows
# shellcheck source=tools/windows-build.sh
. "$top/tools/windows-build.sh"

# Said first, in one line, before anything is installed or built.
if [ -z "${DISPLAY:-}" ]; then
  echo "run-windows: no display (DISPLAY is unset); start it from a desktop session or under xvfb-run" >&2
  exit 1
fi

win_install_packages cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64 libtomlplusplus-dev \
  fonts-ipafont-gothic
qt=$("$top/tools/qt-mingw.sh" | tail -n1)
win_build_gtest
win_build_gui "$qt" --target nubrel nubrel-emu nubrel_runtime
bin="$win_gui_build/bin"
win_fresh_prefix "$win_gui_build/wineprefix-run" /usr/share/fonts/opentype/ipafont-gothic/*.ttf
trap '"$win_wineserver" -k >/dev/null 2>&1 || true' EXIT

state="${XDG_STATE_HOME:-$HOME/.local/state}/nubrel/converter-windows.state"
mkdir -p "$(dirname "$state")"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-run-windows.XXXXXX")
emu_pid=
cleanup() {
  if [ -n "$emu_pid" ] && kill -0 "$emu_pid" 2>/dev/null; then
    { echo quit >&3; } 2>/dev/null || true
    exec 3>&- 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$emu_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  "$win_wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The emulator reads its control commands from this pipe; the script holds it open.
mkfifo "$tmp/control"
pipe="nubrel-run-windows-$$"
"$win_wine" "$bin/nubrel-emu.exe" --pipe "$pipe" --state "$(win_path "$state")" \
  <"$tmp/control" >"$tmp/env" 2>"$tmp/emu.log" &
emu_pid=$!
exec 3>"$tmp/control"
for _ in $(seq 300); do
  if grep -q '^NUBREL_WIN_DEVICE_PIPE=' "$tmp/env" 2>/dev/null; then break; fi
  if ! kill -0 "$emu_pid" 2>/dev/null; then
    echo "run-windows: the converter emulator did not start: $(cat "$tmp/emu.log")" >&2
    exit 1
  fi
  sleep 0.1
done
NUBREL_WIN_DEVICE_PIPE=$(sed -n 's/^NUBREL_WIN_DEVICE_PIPE=//p' "$tmp/env" | tr -d '\r')
if [ -z "$NUBREL_WIN_DEVICE_PIPE" ]; then
  echo "run-windows: the converter emulator gave no pipe" >&2
  exit 1
fi
export NUBREL_WIN_DEVICE_PIPE
echo "run-windows: nubrel.exe under Wine talks to an emulated converter (its state: $state)" >&2
status=0
"$win_wine" "$bin/nubrel.exe" "$@" || status=$?
exit "$status"
