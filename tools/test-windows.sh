#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-builds Nubrel's command-line parts for 64-bit Windows with mingw-w64 and runs their
# tests under Wine: model, link, the emulator, nubrelctl.exe, nubrel-emu.exe and their test
# programs, with warnings as errors, into build-win/ (or $NUBREL_WIN_BUILD_DIR). Installs
# what is missing first (apt-get, non-interactive), builds GoogleTest for the target from
# Debian's sources once, and starts every run with a fresh Wine prefix inside the build
# folder. Needs no display. Arguments go to ctest (for example -R model).
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${NUBREL_WIN_BUILD_DIR:-$top/build-win}"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
started=$SECONDS
phase() { echo "test-windows: $1 ($((SECONDS - started)) s so far)" >&2; }

packages=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64 libtomlplusplus-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  phase "installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  # Several people may share the machine: wait for another apt-get rather than fail.
  apt=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 -qq)
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

# GoogleTest for the target, built once from Debian's sources and kept in the build folder;
# built again when Debian's googletest changes.
gtest_src=/usr/src/googletest
gtest_prefix="$build/googletest"
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$gtest_prefix/.debian-version" 2>/dev/null)" != "$gtest_version" ]; then
  phase "building GoogleTest $gtest_version for Windows"
  rm -rf "$gtest_prefix" "$build/googletest-build"
  cmake -S "$gtest_src" -B "$build/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  cmake --build "$build/googletest-build" --target install >/dev/null
  echo "$gtest_version" >"$gtest_prefix/.debian-version"
  rm -rf "$build/googletest-build"
fi

phase "building Nubrel for Windows"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DNUBREL_WERROR=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
fi
cmake --build "$build"

# A fresh prefix for every run, made before the tests start so that parallel test programs
# do not race to create it. The toolchain file points the test programs at the same place.
phase "making a fresh Wine prefix"
wine=$(command -v /usr/lib/wine/wine64 wine64 wine | head -n1)
wineserver=$(command -v /usr/lib/wine/wineserver wineserver | head -n1)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
# However the tests end, let the prefix's wineserver stop before returning.
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

phase "running the tests under Wine"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
phase "done"
