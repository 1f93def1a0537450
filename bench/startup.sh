#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# bench/startup.sh [RUNS]
# Start-up of nubrel to its first painted main dialog, next to a bare Qt dialog with six
# empty tabs (bench/bare_dialog --tabs), on the offscreen platform with no converter. Each
# run starts the two one after the other, in alternating order, and takes from each process
# its wall time, its CPU time (user + system) and its peak memory (maximum resident set);
# both end right after their first frame (NUBREL_EXIT_AFTER_FIRST_FRAME=1 for nubrel).
# Prints the median of each figure over RUNS (default 21) runs and the median of the
# per-run ratios nubrel / bare dialog. A third column shows the bare dialog in the dialog
# font (bare_dialog --tabs --dialog-font): what choosing the font costs by itself.
# Not a test: the figures depend on the machine. Target: every ratio <= 1.05.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_BUILD_DIR:-$top/build}"
runs="${1:-21}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export LANG="${NUBREL_BENCH_LANG:-ja_JP.UTF-8}"
"$top/tools/setup.sh" nubrel bare_dialog >/dev/null

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-startup.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# No converter: an empty sysfs and device folder, and a state folder of its own.
mkdir -p "$tmp/sys/class/hidraw" "$tmp/dev" "$tmp/state"
export NUBREL_SYSFS="$tmp/sys" NUBREL_DEVDIR="$tmp/dev" XDG_STATE_HOME="$tmp/state"

# one NAME COMMAND... : appends "wall cpu maxrss_kb" for one run to $tmp/NAME: the wall time
# from start to exit, the CPU time (user + system) and the peak resident set that wait4
# reports for the process, in microseconds' resolution.
one() {
  local name=$1; shift
  python3 -c '
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=open(os.environ["ERR"], "w"))
_, status, usage = os.wait4(child.pid, 0)
wall = time.monotonic() - start
if status != 0:
    sys.exit(1)
print("%.4f %.4f %d" % (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
' "$@" >>"$tmp/$name" || { echo "startup: $name failed: $(cat "$tmp/err")" >&2; exit 1; }
}
export ERR="$tmp/err"
nubrel() { NUBREL_EXIT_AFTER_FIRST_FRAME=1 one nubrel "$build/app/nubrel"; }
bare() { one bare "$build/bench/bare_dialog" --tabs; }
font() { one font "$build/bench/bare_dialog" --tabs --dialog-font; }

# Warm the page cache first, then alternate the order so that neither side always runs
# second.
nubrel; bare; font
: >"$tmp/nubrel"; : >"$tmp/bare"; : >"$tmp/font"
for i in $(seq "$runs"); do
  if ((i % 2)); then nubrel; bare; font; else font; bare; nubrel; fi
done

paste "$tmp/nubrel" "$tmp/bare" "$tmp/font" | awk -v runs="$runs" '
function median(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
  for (k = 1; k <= 9; k++) v[k, NR] = $k
  rw[NR] = $1 / $4; rc[NR] = $2 / $5; rm[NR] = $3 / $6
}
END {
  for (k = 1; k <= 9; k++) { for (i = 1; i <= NR; i++) c[i] = v[k, i]; m[k] = median(c, NR) }
  printf "start-up to the first frame, medians of %d paired runs (offscreen, no converter)\n", runs
  printf "%-16s %10s %12s %16s %10s\n", "", "nubrel", "bare dialog", "bare, dlg font", "ratio"
  printf "%-16s %9.3fs %11.3fs %15.3fs %9.2fx\n", "wall time", m[1], m[4], m[7], median(rw, NR)
  printf "%-16s %9.3fs %11.3fs %15.3fs %9.2fx\n", "CPU time", m[2], m[5], m[8], median(rc, NR)
  printf "%-16s %8.1fMB %10.1fMB %14.1fMB %9.2fx\n", "peak memory", m[3] / 1024, m[6] / 1024, m[9] / 1024, median(rm, NR)
  print "(ratio: median of the per-run ratios nubrel / bare dialog; target <= 1.05x each)"
}'
