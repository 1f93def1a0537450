#!/usr/bin/env bash
# install_test.sh CHECK SOURCE_DIR BUILD_DIR
# What Nubrel installs, checked with Debian's own tools. Exits 77 (skipped) when the tool a
# check needs is missing; tools/setup.sh installs them all.
#   man        the manual pages render with man -l, without warnings
#   metainfo   the AppStream metadata passes appstreamcli validate
#   desktop    the desktop entry passes desktop-file-validate
#   install    cmake --install puts every file in place, programs stripped
#   package    cpack -G DEB makes a package with the udev rule where udev reads it and a
#              post-install step that reloads udev, and keeps quiet where udev is absent
set -euo pipefail
check=$1
src=$2
build=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed" >&2; exit 77; }; }

# No .debug_info or .symtab section: the file was stripped.
stripped() {
  ! readelf -S -W "$1" | grep -Eq '\.debug_info|\.symtab'
}

case "$check" in
man)
  need man
  for page in "$src"/man/*.1; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings=all "$page" >"$tmp/out" 2>"$tmp/err" || fail "man -l $page failed"
    [ ! -s "$tmp/err" ] || fail "man -l $page warns: $(cat "$tmp/err")"
    name=$(basename "$page" .1)
    grep -q "^NAME" "$tmp/out" && grep -q "$name -" "$tmp/out" || fail "$page has no NAME line for $name"
  done
  ;;
metainfo)
  need appstreamcli
  appstreamcli validate --no-net "$src"/res/*.metainfo.xml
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
           share/metainfo/io.github.nubrel.Nubrel.metainfo.xml share/icons/hicolor/scalable/apps/nubrel.svg \
           share/man/man1/nubrel.1 share/man/man1/nubrelctl.1 lib/udev/rules.d/70-nubrel.rules \
           share/nubrel/layouts/factory.nubrel share/nubrel/layouts/factory-thumbs-swapped.nubrel \
           share/nubrel/layouts/nicola.nubrel; do
    [ -f "$tmp/usr/$f" ] || fail "not installed: $f"
  done
  for size in 16 22 24 32 48 64 128 256; do
    [ -f "$tmp/usr/share/icons/hicolor/${size}x${size}/apps/nubrel.png" ] || fail "no ${size}x${size} icon"
  done
  for program in nubrel nubrelctl; do
    stripped "$tmp/usr/bin/$program" || fail "$program is installed with debug information"
  done
  ;;
package)
  need cpack
  need dpkg-deb
  need readelf
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 || fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$(ls "$tmp"/pkg/*.deb)
  dpkg-deb -c "$deb" >"$tmp/contents"
  for f in ./usr/lib/udev/rules.d/70-nubrel.rules ./usr/bin/nubrel ./usr/bin/nubrelctl \
           ./usr/share/man/man1/nubrel.1 ./usr/share/metainfo/io.github.nubrel.Nubrel.metainfo.xml; do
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
  ;;
*)
  fail "unknown check $check"
  ;;
esac
echo "ok"
