#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# nubrel_cli_test.sh NUBREL
# `nubrel --help` and `--version` print and exit 0 with no display at all: no DISPLAY,
# no WAYLAND_DISPLAY and no QT_QPA_PLATFORM. Without those options, and with no display or
# one that cannot be reached, it says so in one line and exits 1 (Qt alone would abort).
set -euo pipefail
nubrel=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$nubrel" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  echo "$status"
}

for option in --help -h; do
  status=$(run "$option")
  [ "$status" = 0 ] || fail "nubrel $option exited $status: $(cat "$tmp/err")"
  grep -q '^使い方: nubrel ' "$tmp/out" || fail "nubrel $option printed no usage: $(cat "$tmp/out")"
  grep -q -- '--version' "$tmp/out" || fail "nubrel $option does not name --version"
  [ ! -s "$tmp/err" ] || fail "nubrel $option wrote to stderr: $(cat "$tmp/err")"
done

for option in --version -v; do
  status=$(run "$option")
  [ "$status" = 0 ] || fail "nubrel $option exited $status: $(cat "$tmp/err")"
  [ "$(cat "$tmp/out")" = "nubrel $NUBREL_EXPECTED_VERSION" ] || fail "nubrel $option printed: $(cat "$tmp/out")"
done
# No display at all, and a display that nothing serves; in Japanese and in English.
for case in "ja_JP.UTF-8|" "C.UTF-8|" "ja_JP.UTF-8|:4093" "C.UTF-8|/nonexistent-nubrel/x:0"; do
  lang=${case%%|*} display=${case#*|}
  status=0
  if [ -n "$display" ]; then
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL LANG="$lang" DISPLAY="$display" "$nubrel" \
      >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  else
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL LANG="$lang" "$nubrel" \
      >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  fi
  [ "$status" = 1 ] || fail "nubrel ($lang, DISPLAY='$display') exited $status: $(cat "$tmp/err")"
  [ "$(wc -l <"$tmp/err")" = 1 ] || fail "nubrel ($lang, DISPLAY='$display') wrote more than one line: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "nubrel ($lang) wrote to stdout: $(cat "$tmp/out")"
  case $lang in
    ja*) grep -q '画面に接続できません' "$tmp/err" || fail "no Japanese line: $(cat "$tmp/err")" ;;
    *) grep -q 'cannot open a display' "$tmp/err" || fail "no English line: $(cat "$tmp/err")" ;;
  esac
done
echo "ok"
