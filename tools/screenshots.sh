#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds Nubrel and renders its main dialog before and after it attaches a fresh emulated
# converter, with each tab selected, plus the About box, to PNG files in shots/ (or the
# folder given).
# Renders as a Japanese desktop shows it (LANG=ja_JP.UTF-8) unless NUBREL_SHOTS_LANG names
# another locale, and uses the offscreen platform unless QT_QPA_PLATFORM says otherwise.
# `./tools/screenshots.sh docs/screenshots` redoes the README's pictures.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/tools/setup.sh" nubrel-shots nubrel-emu
build="${NUBREL_BUILD_DIR:-$top/build}"
out=$(realpath -m "${1:-$top/shots}")
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export LANG="${NUBREL_SHOTS_LANG:-ja_JP.UTF-8}"
unset LC_ALL LANGUAGE
state_dir=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-shots.XXXXXX")
trap 'rm -rf "$state_dir"' EXIT
# The backup the timed Apply takes goes to the temporary folder.
export XDG_STATE_HOME="$state_dir"
"$top/tools/with-emulator.sh" "$state_dir/converter.state" "$build/app/nubrel-shots" "$out"
