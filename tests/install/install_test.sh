#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# install_test.sh CHECK SOURCE_DIR BUILD_DIR
# What Nubrel installs, checked with Debian's own tools. Exits 77 (skipped) when the tool a
# check needs is missing; tools/setup.sh installs them all.
#   man        the manual pages, English and Japanese, render with man -l, without warnings
#   metainfo   the AppStream metadata passes appstreamcli validate --pedantic without a note
#   desktop    the desktop entry passes desktop-file-validate
#   install    cmake --install puts every file in place, programs stripped, manual pages and
#              changelog compressed
#   package    cpack -G DEB makes a package with the udev rule where udev reads it and a
#              post-install step that reloads udev, and keeps quiet where udev is absent;
#              lintian finds no error and no warning in it
set -euo pipefail
check=$1
src=$2
build=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed" >&2; exit 77; }; }

# No .debug_info or .symtab section: the file was stripped; nor the .comment and .note
# sections nothing reads at run time.
stripped() {
  ! readelf -S -W "$1" | grep -Eq '\.debug_info|\.symtab|\.comment|\.note( |$)'
}

case "$check" in
man)
  need man
  # The Japanese pages are read in a Japanese session and in a C one alike.
  for page in "$src"/man/*.1 "$src"/man/ja/*.1; do
    case "$page" in */ja/*) heading="名前"; locales="C.UTF-8 ja_JP.UTF-8" ;; *) heading=NAME; locales=C.UTF-8 ;; esac
    for locale in $locales; do
      LC_ALL=$locale MANWIDTH=80 man -l --warnings=all "$page" >"$tmp/out" 2>"$tmp/err" || fail "man -l $page failed"
      [ ! -s "$tmp/err" ] || fail "man -l $page warns in $locale: $(cat "$tmp/err")"
      name=$(basename "$page" .1)
      grep -q "^$heading" "$tmp/out" && grep -q "$name -" "$tmp/out" || fail "$page has no $heading line for $name"
    done
  done
  ;;
metainfo)
  need appstreamcli
  # Pedantic notes leave the exit status at 0: any line naming an issue fails the check.
  out=$(appstreamcli validate --no-net --pedantic "$src"/res/*.metainfo.xml) || fail "appstreamcli: $out"
  ! grep -Eq '^[EWIP]: ' <<<"$out" || fail "appstreamcli: $out"
  ;;
desktop)
  need desktop-file-validate
  out=$(desktop-file-validate "$src/res/nubrel.desktop")
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  ;;
install)
  need readelf
  cmake --install "$build" --prefix "$tmp/usr" >/dev/null
  for f in bin/nubrel bin/nubrelctl share/applications/nubrel.desktop \
           share/metainfo/io.github.nubrel.nubrel.metainfo.xml share/icons/hicolor/scalable/apps/nubrel.svg \
           share/man/man1/nubrel.1.gz share/man/man1/nubrelctl.1.gz \
           share/man/ja/man1/nubrel.1.gz share/man/ja/man1/nubrelctl.1.gz \
           share/doc/nubrel/copyright share/doc/nubrel/changelog.gz lib/udev/rules.d/70-nubrel.rules \
           share/nubrel/layouts/factory.nubrel share/nubrel/layouts/factory-thumbs-swapped.nubrel \
           share/nubrel/layouts/nicola.nubrel share/locale/ja/LC_MESSAGES/nubrelctl.mo; do
    [ -f "$tmp/usr/$f" ] || fail "not installed: $f"
  done
  for size in 16 22 24 32 48 64 128 256; do
    [ -f "$tmp/usr/share/icons/hicolor/${size}x${size}/apps/nubrel.png" ] || fail "no ${size}x${size} icon"
  done
  for program in nubrel nubrelctl; do
    stripped "$tmp/usr/bin/$program" || fail "$program is installed with debug information"
  done
  for f in share/man/man1/nubrel.1.gz share/man/ja/man1/nubrelctl.1.gz share/doc/nubrel/changelog.gz; do
    gzip -t "$tmp/usr/$f" || fail "$f is not compressed"
  done
  ;;
package)
  need cpack
  need dpkg-deb
  need readelf
  need lintian
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 || fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$(ls "$tmp"/pkg/*.deb)
  dpkg-deb -c "$deb" >"$tmp/contents"
  for f in ./usr/lib/udev/rules.d/70-nubrel.rules ./usr/bin/nubrel ./usr/bin/nubrelctl \
           ./usr/share/man/man1/nubrel.1.gz ./usr/share/man/ja/man1/nubrel.1.gz ./usr/share/doc/nubrel/copyright \
           ./usr/share/metainfo/io.github.nubrel.nubrel.metainfo.xml ./usr/share/locale/ja/LC_MESSAGES/nubrelctl.mo; do
    grep -q " $f\$" "$tmp/contents" || fail "the package lacks $f"
  done
  dpkg-deb -x "$deb" "$tmp/root"
  stripped "$tmp/root/usr/bin/nubrel" || fail "the packaged nubrel carries debug information"
  dpkg-deb -e "$deb" "$tmp/control"
  [ -x "$tmp/control/postinst" ] || fail "the package has no post-install step"
  grep -q 'udevadm control --reload-rules' "$tmp/control/postinst" || fail "the post-install step does not reload udev"
  # Where udevadm is missing the step does nothing and succeeds.
  PATH=/nonexistent /bin/sh "$tmp/control/postinst" configure || fail "postinst fails without udevadm"
  PATH=/nonexistent /bin/sh "$tmp/control/postrm" remove || fail "postrm fails without udevadm"
  # Errors and warnings fail; informational notes (I:) and overrides are not used.
  lintian --no-cfg --fail-on error,warning --display-level '>=warning' "$deb" >"$tmp/lintian" 2>&1 \
    || fail "lintian: $(cat "$tmp/lintian")"
  ! grep -Eq '^[EW]: ' "$tmp/lintian" || fail "lintian: $(cat "$tmp/lintian")"
  ;;
*)
  fail "unknown check $check"
  ;;
esac
echo "ok"
