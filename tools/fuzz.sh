#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# fuzz.sh [SECONDS] [TARGET...]
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $NUBREL_FUZZ_BUILD_DIR) and runs each for
# SECONDS (default 30), or only those named (report_descriptor, uevent, protocol, emu_state,
# config_file, yab_file, keyboard_report, romaji_decoder). Each starts from its seeds in
# fuzz/corpus/TARGET (and the tokens of fuzz/TARGET.dict where there is one); what it learns
# goes to a scratch folder, never into the tree. Installs what is missing first. Exits
# non-zero when any target crashes; the input that did it is kept as
# build-fuzz/crashes/TARGET/crash-*.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds=${1:-30}
if [ $# -gt 0 ]; then shift; fi
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(report_descriptor uevent protocol emu_state config_file yab_file keyboard_report romaji_decoder); fi
case "$seconds" in '' | *[!0-9]*) echo "usage: fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
started=$SECONDS
phase() { echo "fuzz: $1 ($((SECONDS - started)) s so far)" >&2; }

"$top/tools/setup.sh" --install-only fuzz

phase "building the fuzz targets"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUBREL_FUZZ=ON >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
cmake --build "$build" "${build_targets[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nubrel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=()
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for t in "${targets[@]}"; do
  phase "running $t for $seconds s"
  crashes="$build/crashes/$t"
  mkdir -p "$scratch/$t" "$crashes"
  # A target may have a dictionary of tokens (fuzz/TARGET.dict) that it builds inputs from.
  dict=()
  if [ -f "$top/fuzz/$t.dict" ]; then dict=(-dict="$top/fuzz/$t.dict"); fi
  # New inputs go to the scratch folder (first directory); the seeds are only read.
  if ! "$build/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$scratch/$t" "$top/fuzz/corpus/$t" >"$scratch/$t.log" 2>&1; then
    tail -n 60 "$scratch/$t.log" >&2
    failed+=("$t")
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$scratch/$t.log" >&2 || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $build/crashes)" >&2
  exit 1
fi
phase "done, no crash"
