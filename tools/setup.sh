#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# setup.sh [TARGET...]
# setup.sh --install-only [GROUP...]
# Installs what Nubrel needs to build, test and run on Debian 12, then configures and
# builds it: everything, or only the CMake targets named. Quick when everything is already
# there: apt-get runs only for missing packages. With --install-only it installs and builds
# nothing more: the packages above and those of the groups named (fuzz: clang and libFuzzer,
# for tools/fuzz.sh).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_only=false
groups=()
if [ "${1:-}" = --install-only ]; then
  install_only=true
  shift
  groups=("$@")
  set --
fi

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libgl-dev
  libtomlplusplus-dev
  xvfb xauth fonts-ipafont-gothic fonts-noto-cjk
  qt6-translations-l10n gettext
  appstream desktop-file-utils man-db lintian python3 locales
)
for g in "${groups[@]}"; do
  case "$g" in
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  *) echo "setup: no package group $g" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Nubrel's users run a Japanese desktop: the tests look at the program (and the manual
# pages) under ja_JP.UTF-8 too, which needs the locale generated.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  echo "setup: generating the ja_JP.UTF-8 locale" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

if $install_only; then exit 0; fi

build="${NUBREL_BUILD_DIR:-$top/build}"
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUBREL_WERROR=$werror >/dev/null
else
  cmake -S "$top" -B "$build" -DNUBREL_WERROR=$werror >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" "${targets[@]}"
