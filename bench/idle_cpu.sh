#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# bench/idle_cpu.sh [SECONDS]
# Idle CPU of nubrel next to a bare Qt dialog of the same size (bench/bare_dialog), and next
# to the same dialog waking up as often as nubrel's safety check (every 5 s), each measured
# over SECONDS (default 20) after a two-second settling time, in three cases:
#   no converter        the system's own /sys and /dev
#   attached            an emulated converter, attached
#   128 hidraw entries  a fake sysfs tree with 128 other HID devices and no converter
# CPU time is summed over all threads from /proc/PID/task/*/schedstat (nanoseconds).
# Not a test: the figures depend on the machine. Targets: <= 0.2 % of a core, and <= 1.2x
# the bare dialog.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_BUILD_DIR:-$top/build}"
secs="${1:-20}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$top/tools/setup.sh" nubrel nubrel-emu bare_dialog >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-idle.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

cpu_ns() {  # total CPU time of a process, all threads, in nanoseconds
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    total=$((total + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

wait_pid_file() {
  for _ in $(seq 100); do [ -s "$1" ] && { cat "$1"; return; }; sleep 0.05; done
  echo "idle_cpu: no process started" >&2; exit 1
}

# measure NAME ENV... : runs nubrel (through the emulator for "attached") and the bare
# dialog side by side and prints one line.
measure() {
  local name=$1; shift
  local pidfile="$tmp/$name.pid"
  rm -f "$pidfile"
  if [ "$name" = attached ]; then
    "$top/tools/with-emulator.sh" "$tmp/emu.state" sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$pidfile" \
      "$build/app/nubrel" >/dev/null 2>&1 &
  else
    env "$@" sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$pidfile" "$build/app/nubrel" >/dev/null 2>&1 &
  fi
  pids+=($!)
  local nubrel; nubrel=$(wait_pid_file "$pidfile")
  "$build/bench/bare_dialog" >/dev/null 2>&1 &
  local bare=$!; pids+=($bare)
  "$build/bench/bare_dialog" 5000 >/dev/null 2>&1 &
  local ticking=$!; pids+=($ticking)
  sleep 2
  local n0 b0 t0 n1 b1 t1
  n0=$(cpu_ns "$nubrel"); b0=$(cpu_ns "$bare"); t0=$(cpu_ns "$ticking")
  sleep "$secs"
  n1=$(cpu_ns "$nubrel"); b1=$(cpu_ns "$bare"); t1=$(cpu_ns "$ticking")
  kill "$nubrel" "$bare" "$ticking" 2>/dev/null || true
  awk -v name="$name" -v n=$((n1 - n0)) -v b=$((b1 - b0)) -v t=$((t1 - t0)) -v s="$secs" 'BEGIN {
    pn = n / (s * 1e7); pb = b / (s * 1e7); pt = t / (s * 1e7);
    rb = pb > 0 ? sprintf("%.2fx", pn / pb) : "n/a (bare 0)";
    rt = pt > 0 ? sprintf("%.2fx", pn / pt) : "n/a";
    printf "%-20s nubrel %.4f %%  bare dialog %.4f %% (%s)  bare + 5 s timer %.4f %% (%s)\n", name, pn, pb, rb, pt, rt }'
}

echo "idle CPU over ${secs} s, % of one core (target: nubrel <= 0.2 % and <= 1.2x the bare dialog)"
echo "(ratios are nubrel's to each baseline)"
measure "no converter"
measure attached
fake="$tmp/fake"
mkdir -p "$fake/dev"
for i in $(seq 0 127); do
  d="$fake/sys/class/hidraw/hidraw$i/device"
  mkdir -p "$d"
  printf 'DRIVER=hid-generic\nHID_ID=0003:0000046D:0000C52B\nHID_NAME=other\n' > "$d/uevent"
done
measure "128 hidraw entries" NUBREL_SYSFS="$fake/sys" NUBREL_DEVDIR="$fake/dev"
