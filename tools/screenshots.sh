#!/usr/bin/env bash
# Builds Nubrel and renders its main dialog before and after it attaches a fresh emulated
# converter, with each tab selected, plus the About box, to PNG files in shots/ (or the
# folder given).
# Uses the offscreen platform unless QT_QPA_PLATFORM says otherwise.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/tools/setup.sh" nubrel-shots nubrel-emu
build="${NUBREL_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-$top/shots}")
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
state_dir=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-shots.XXXXXX")
trap 'rm -rf "$state_dir"' EXIT
# The backup the timed Apply takes goes to the temporary folder.
export XDG_STATE_HOME="$state_dir"
"$top/tools/with-emulator.sh" "$state_dir/converter.state" "$build/app/nubrel-shots" "$out"
