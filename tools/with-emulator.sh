#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# with-emulator.sh STATE_FILE COMMAND [ARG...]
# Starts an emulated converter (nubrel-emu) in a temporary folder, keeping its settings and
# image in STATE_FILE, runs COMMAND with NUBREL_SYSFS and NUBREL_DEVDIR pointing at it, and
# stops the emulator when COMMAND ends. Exits with COMMAND's status.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_BUILD_DIR:-$top/build}"
emu="$build/emu/nubrel-emu"
if [ $# -lt 2 ]; then
  echo "usage: with-emulator.sh STATE_FILE COMMAND [ARG...]" >&2
  exit 2
fi
state=$1
shift
if [ ! -x "$emu" ]; then
  echo "with-emulator: no emulator built at $emu" >&2
  exit 1
fi
mkdir -p "$(dirname "$state")"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-emu.XXXXXX")
emu_pid=
cleanup() {
  if [ -n "$emu_pid" ] && kill -0 "$emu_pid" 2>/dev/null; then
    { echo quit >&3; } 2>/dev/null || true
    exec 3>&- 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$emu_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The emulator reads its control commands from this pipe; the script holds it open.
mkfifo "$tmp/control"
"$emu" "$tmp/converter" --state "$state" <"$tmp/control" >"$tmp/env" 2>"$tmp/emu.log" &
emu_pid=$!
exec 3>"$tmp/control"

for _ in $(seq 100); do
  if grep -q '^NUBREL_DEVDIR=' "$tmp/env" 2>/dev/null && grep -q '^NUBREL_SYSFS=' "$tmp/env"; then break; fi
  if ! kill -0 "$emu_pid" 2>/dev/null; then
    echo "with-emulator: the converter emulator did not start: $(cat "$tmp/emu.log")" >&2
    exit 1
  fi
  sleep 0.05
done
NUBREL_SYSFS=$(sed -n 's/^NUBREL_SYSFS=//p' "$tmp/env")
NUBREL_DEVDIR=$(sed -n 's/^NUBREL_DEVDIR=//p' "$tmp/env")
if [ -z "$NUBREL_SYSFS" ] || [ -z "$NUBREL_DEVDIR" ]; then
  echo "with-emulator: the converter emulator gave no device folder" >&2
  exit 1
fi
export NUBREL_SYSFS NUBREL_DEVDIR
status=0
"$@" || status=$?
exit "$status"
