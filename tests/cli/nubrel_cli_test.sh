#!/usr/bin/env bash
# nubrel_cli_test.sh NUBREL
# `nubrel --help` and `--version` print and exit 0 with no display at all: no DISPLAY,
# no WAYLAND_DISPLAY and no QT_QPA_PLATFORM, where opening a window would abort.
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
echo "ok"
