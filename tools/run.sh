#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds Nubrel, then runs it. With a real converter plugged in, Nubrel talks
# to it. Otherwise an emulated converter is started for it in a temporary folder; the
# emulator keeps its settings and image in the user's state folder, so edits survive, and
# it is stopped when Nubrel ends.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Said first, in one line, before anything is installed or built.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session or under xvfb-run" >&2
  exit 1
fi

# Only what this command runs: the program and the converter emulator.
"$top/tools/setup.sh" nubrel nubrel-emu
build="${NUBREL_BUILD_DIR:-$top/build}"
nubrel="$build/app/nubrel"

# A real converter shows up as a hidraw device with the converter's vendor and product IDs.
if grep -qis 'HID_ID=0003:00000AED:00000011' /sys/class/hidraw/*/device/uevent 2>/dev/null; then
  exec "$nubrel" "$@"
fi

state="${XDG_STATE_HOME:-$HOME/.local/state}/nubrel/converter.state"
echo "run: no converter plugged in; Nubrel talks to an emulated one (its state: $state)" >&2
exec "$top/tools/with-emulator.sh" "$state" "$nubrel" "$@"
