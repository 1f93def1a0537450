#!/usr/bin/env bash
# Builds every test (the GUI's too, not the benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $NUBREL_ASAN_BUILD_DIR) and runs them
# through CTest on the offscreen platform. Any finding ends the program that made it, so the
# test fails. Installs what is missing first. Arguments go to ctest (for example -R model).
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_ASAN_BUILD_DIR:-$top/build-asan}"
started=$SECONDS
phase() { echo "test-sanitizers: $1 ($((SECONDS - started)) s so far)" >&2; }

"$top/tools/setup.sh" --install-only

phase "building with AddressSanitizer and UndefinedBehaviorSanitizer"
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
if [ ! -f "$build/build.ninja" ]; then
  # No build type: the flags above are all there is, and assertions stay on.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DNUBREL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
cmake --build "$build"

phase "running the tests"
# Leak checks included; nothing is suppressed.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2 "$@"
phase "done"
