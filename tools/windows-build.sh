# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by tools/test-windows.sh and tools/run-windows.sh: installs what the Windows cross
# build needs, builds GoogleTest for the target once, configures and builds the command-line
# parts (build-win/) and the program with Qt (build-win-gui/), and makes fresh Wine prefixes.
# Expects $top; prints a line per phase with the elapsed time on stderr.

win_started=${win_started:-$SECONDS}
win_phase() { echo "${win_name:-windows}: $1 ($((SECONDS - win_started)) s so far)" >&2; }
win_toolchain="$top/cmake/mingw-w64-x86_64.cmake"
win_build="${NUBREL_WIN_BUILD_DIR:-$top/build-win}"
win_gui_build="${NUBREL_WIN_GUI_BUILD_DIR:-$top/build-win-gui}"

win_install_packages() { # package...
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  win_phase "installing ${missing[*]}"
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  # Several people may share the machine: wait for another apt-get rather than fail.
  local apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq)
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
}

# GoogleTest for the target, built once from Debian's sources and kept in the command-line
# build folder; built again when Debian's googletest changes.
win_gtest_prefix="$win_build/googletest"
win_build_gtest() {
  local version
  version=$(dpkg-query -W -f='${Version}' googletest)
  if [ "$(cat "$win_gtest_prefix/.debian-version" 2>/dev/null)" = "$version" ]; then return 0; fi
  win_phase "building GoogleTest $version for Windows"
  rm -rf "$win_gtest_prefix" "$win_build/googletest-build"
  cmake -S /usr/src/googletest -B "$win_build/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$win_gtest_prefix" >/dev/null
  cmake --build "$win_build/googletest-build" --target install >/dev/null
  echo "$version" >"$win_gtest_prefix/.debian-version"
  rm -rf "$win_build/googletest-build"
}

# The command-line parts, linked statically: self-contained programs.
win_build_cli() {
  win_phase "building Nubrel's command-line parts for Windows"
  if [ ! -f "$win_build/build.ninja" ]; then
    cmake -S "$top" -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DNUBREL_WERROR=ON -DGTest_DIR="$win_gtest_prefix/lib/cmake/GTest" >/dev/null
  fi
  cmake --build "$win_build" "$@"
}

# The whole program against the Qt built by tools/qt-mingw.sh ($1: its prefix), with the
# C++ runtime and Qt as DLLs deployed into build-win-gui/bin.
win_build_gui() { # qt-prefix [cmake --build arguments]
  local qt=$1
  shift
  win_phase "building the program for Windows against $qt"
  if [ ! -f "$win_gui_build/build.ninja" ]; then
    cmake -S "$top" -B "$win_gui_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DNUBREL_WERROR=ON -DNUBREL_GUI=ON -DNUBREL_BENCH=OFF -DCMAKE_PREFIX_PATH="$qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DGTest_DIR="$win_gtest_prefix/lib/cmake/GTest" >/dev/null
  fi
  cmake --build "$win_gui_build" "$@"
}

win_wine=$(command -v /usr/lib/wine/wine64 wine64 wine 2>/dev/null | head -n1 || true)
win_wineserver=$(command -v /usr/lib/wine/wineserver wineserver 2>/dev/null | head -n1 || true)

# A fresh Wine prefix ($1), made before anything runs in it so that parallel programs do not
# race to create it; with fonts (a folder of .ttf/.ttc/.otf files, $2) copied into its Fonts
# folder when given, so that Japanese text renders.
win_fresh_prefix() { # prefix [font files...]
  local prefix=$1
  shift
  win_phase "making a fresh Wine prefix in $prefix"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  "$win_wine" wineboot --init >/dev/null 2>&1
  if (($#)); then
    cp "$@" "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}

# A Unix path as Windows programs under Wine see it (drive Z: is the root).
win_path() { printf 'Z:%s' "${1//\//\\}"; }
