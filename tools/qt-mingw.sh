#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds Qt 6 for 64-bit Windows (x86_64-w64-mingw32) once, from Debian's own qt6-base source
# with Debian's patches applied, and keeps it in a cache folder keyed by the Debian version:
#
#   ${XDG_CACHE_HOME:-~/.cache}/nubrel/qt6-mingw-VERSION
#
# Debian packages no Qt for mingw. The host Qt of qt6-base-dev/qt6-base-dev-tools provides
# moc, rcc, uic and the rest (QT_HOST_PATH=/usr), so its version must be the one built here.
# Shared libraries; the features Nubrel does not use are off. Qt Svg and the Japanese Qt
# translation are added as far as Debian's sources can be had; their absence is reported,
# not fatal.
#
# A second run finds the cache at once and prints its path. A run that was killed resumes:
# the sources and the build folder (VERSION.build beside the cache) are kept until the
# install is complete, and ninja carries on where it stopped. A line per phase with the
# elapsed time goes to stderr; the last line on stdout is the cache path.
#
# Options:
#   --low-priority    run the heavy steps (configure, build, install) under nice -n 19
#   --configure-only  stop after configuring qtbase (resume later without this option)
#   -jN               parallel jobs for ninja (default 2)
#   --cached          only say whether the cache is there: print its path and exit 0, or
#                     exit 1 (installs, fetches and builds nothing)
# Needs root for apt-get (run as root or with sudo available).
set -euo pipefail

low_priority=0
configure_only=0
cached_only=0
jobs=2
for arg in "$@"; do
  case "$arg" in
    --low-priority) low_priority=1 ;;
    --configure-only) configure_only=1 ;;
    --cached) cached_only=1 ;;
    -j[0-9]*) jobs=${arg#-j} ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "qt-mingw: unknown option $arg" >&2
      exit 2
      ;;
  esac
done

started=$SECONDS
phase() { echo "qt-mingw: $1 ($((SECONDS - started)) s so far)" >&2; }
heavy=()
if ((low_priority)); then heavy=(nice -n 19); fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Several people may share the machine: wait for another apt-get rather than fail.
apt=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 -qq)

# The host Qt decides the version: its tools generate code for the target libraries.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/nubrel"
if [ -n "$host_version" ]; then
  prefix="$cache_root/qt6-mingw-$host_version"
  if [ -f "$prefix/.complete" ]; then
    phase "cached Qt $host_version for mingw found"
    echo "$prefix"
    exit 0
  fi
fi
if ((cached_only)); then
  exit 1
fi

packages=(dpkg-dev cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  phase "installing ${missing[*]}"
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  prefix="$cache_root/qt6-mingw-$host_version"
fi
work="$prefix.build"
mkdir -p "$work"

# Source entries for the suites the machine's binary packages come from, in a file of our
# own so that the machine's own lists stay as they are.
src_list=/etc/apt/sources.list.d/nubrel-qt-src.sources
if [ ! -f "$src_list" ]; then
  phase "adding deb-src entries ($src_list)"
  tmp_list=$(mktemp)
  {
    # deb822 files: every stanza with Types: deb, turned into deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && /debian/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    # One-line lists: every "deb" line, turned into a deb822 stanza.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk '$1 == "deb" && /debian/ {
             i = 2; opts = ""
             if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ }; opts = opts " " $i; i++ }
             uri = $i; suite = $(i + 1); comps = ""
             for (j = i + 2; j <= NF; j++) comps = comps " " $j
             print "Types: deb-src\nURIs: " uri "\nSuites: " suite "\nComponents:" comps
             if (opts ~ /signed-by=/) { s = opts; sub(/.*signed-by=/, "", s); sub(/[] ].*/, "", s); print "Signed-By: " s }
             print "" }' "$f"
    done
  } >"$tmp_list"
  if [ ! -s "$tmp_list" ]; then
    echo "qt-mingw: no Debian binary sources found under /etc/apt to mirror as deb-src" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" install -m 0644 "$tmp_list" "$src_list"
  rm -f "$tmp_list"
  "${apt[@]}" update
fi

# Debian's sources, unpacked by dpkg-source, which applies Debian's patches. Each source
# package is fetched once; an unpacked tree stays until the install is complete.
upstream=${host_version%%+*}
upstream=${upstream%%-*}
fetch() { # package [version] -> prints the unpacked folder, or nothing
  local pkg=$1 want=$2 dir
  # A stamp marks a complete unpack: a run killed while unpacking starts that step again.
  if [ ! -f "$work/src-$pkg/.unpacked" ]; then
    phase "fetching and unpacking Debian's $pkg source"
    rm -rf "$work/src-$pkg"
    mkdir -p "$work/src-$pkg"
    if ! (cd "$work/src-$pkg" && apt-get -qq source "$pkg${want:+=$want}" >&2); then
      rm -rf "$work/src-$pkg"
      return 0
    fi
    touch "$work/src-$pkg/.unpacked"
  fi
  find "$work/src-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1
}

base_src=$(fetch qt6-base "$host_version")
if [ -z "$base_src" ]; then
  echo "qt-mingw: could not fetch qt6-base $host_version (the host Qt's version)" >&2
  exit 1
fi

# Debian's source leaves out Wacom's wintab headers (their licence permits no changes), which
# the tablet support of the windows and direct2d platform plugins includes: the plugins are
# built without tablet input (a pen still works as a mouse through Windows' pointer
# messages). Only the plugins' own files change, so Qt Gui keeps its configuration.
platforms="$base_src/src/plugins/platforms"
if [ ! -d "$base_src/src/3rdparty/wintab" ] &&
  grep -q 'CONDITION QT_FEATURE_tabletevent$' "$platforms/windows/CMakeLists.txt" "$platforms/direct2d/CMakeLists.txt"; then
  phase "building the windows platform plugins without wintab (not in Debian's source)"
  sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION OFF/' "$platforms/windows/CMakeLists.txt" \
    "$platforms/direct2d/CMakeLists.txt"
  sed -i 's|QT_CONFIG(tabletevent)|0 /* no wintab in Debian'"'"'s source */|' \
    "$platforms"/windows/*.cpp "$platforms"/windows/*.h "$platforms"/direct2d/*.cpp "$platforms"/direct2d/*.h
fi

# A toolchain of our own: the project's links programs statically, which Qt's DLLs must not be.
toolchain="$work/mingw-shared.cmake"
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

base_build="$work/build-qtbase"
if [ ! -f "$base_build/build.ninja" ]; then
  phase "configuring qtbase $host_version for x86_64-w64-mingw32"
  rm -rf "$base_build"
  # Off: what Nubrel does not use. Bundled zlib, libpng, HarfBuzz and PCRE2, since the
  # mingw sysroot has none of them.
  off=(sql network dbus icu opengl vulkan zstd xml concurrent jpeg
       system_zlib system_png system_harfbuzz system_pcre2 system_freetype)
  flags=()
  for f in "${off[@]}"; do flags+=("-DFEATURE_$f=OFF"); done
  if ! "${heavy[@]}" cmake -S "$base_src" -B "$base_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no \
    "${flags[@]}" >"$work/configure-qtbase.log" 2>&1; then
    tail -n 30 "$work/configure-qtbase.log" >&2
    echo "qt-mingw: configuring qtbase failed; the whole log is $work/configure-qtbase.log" >&2
    rm -f "$base_build/build.ninja"
    exit 1
  fi
fi
if ((configure_only)); then
  phase "configured; run again without --configure-only to build (log: $work/configure-qtbase.log)"
  exit 0
fi

phase "building qtbase (ninja -j$jobs in $base_build; a killed run resumes here)"
"${heavy[@]}" ninja -C "$base_build" -j"$jobs"
phase "installing qtbase into $prefix"
"${heavy[@]}" ninja -C "$base_build" install >/dev/null

# Qt Svg, when Debian's source can be fetched; the program draws its chart to SVG only then.
# Only a qt6-svg of the same upstream version builds against this qtbase.
svg_src=$(fetch qt6-svg "")
if [ -n "$svg_src" ] && [[ "$(basename "$svg_src")" != *-"$upstream"* ]]; then
  phase "Debian's qt6-svg source is not Qt $upstream: carrying on without Qt Svg"
  svg_src=""
elif [ -n "$svg_src" ]; then
  svg_build="$work/build-qtsvg"
  if [ ! -f "$svg_build/build.ninja" ]; then
    phase "configuring qtsvg"
    "${heavy[@]}" "$prefix/bin/qt-cmake" -S "$svg_src" -B "$svg_build" -G Ninja \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      >"$work/configure-qtsvg.log" 2>&1
  fi
  phase "building and installing qtsvg"
  "${heavy[@]}" ninja -C "$svg_build" -j"$jobs"
  "${heavy[@]}" ninja -C "$svg_build" install >/dev/null
elif [ ! -d "$work/src-qt6-svg" ]; then
  phase "Debian's qt6-svg source could not be fetched: carrying on without Qt Svg"
fi

# The Japanese Qt translation (standard dialogs' buttons). The .qm files do not depend on the
# platform: compiled from Debian's source with the host's lrelease when it is there, else
# taken from Debian's own build in qt6-translations-l10n.
mkdir -p "$prefix/translations"
lrelease=$(command -v /usr/lib/qt6/bin/lrelease lrelease 2>/dev/null | head -n1 || true)
tr_src=""
if [ -n "$lrelease" ]; then tr_src=$(fetch qt6-translations ""); fi
if [ -n "$tr_src" ]; then
  phase "compiling the Japanese Qt translation"
  for ts in "$tr_src"/translations/qtbase_ja.ts "$tr_src"/translations/qt_ja.ts; do
    [ -f "$ts" ] && "$lrelease" -silent "$ts" -qm "$prefix/translations/$(basename "${ts%.ts}").qm"
  done
elif ls /usr/share/qt6/translations/qtbase_ja.qm >/dev/null 2>&1; then
  phase "taking the Japanese Qt translation from qt6-translations-l10n"
  cp /usr/share/qt6/translations/qt*_ja.qm "$prefix/translations/"
else
  phase "no Japanese Qt translation available (install qt6-translations-l10n)"
fi

touch "$prefix/.complete"
phase "done; removing the build folder $work"
rm -rf "$work"
echo "$prefix"
