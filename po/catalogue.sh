#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# catalogue.sh template OUT     the texts nubrelctl's sources mark for translation, as OUT.pot
# catalogue.sh update           po/ja.po brought up to date with the sources (msgmerge)
# catalogue.sh check            fails when a marked text has no Japanese translation in po/ja.po,
#                               or a translation is fuzzy or breaks its printf format
# The marking functions of ctl/Messages.h and ctl/Ctl.h are the keywords.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

template() {
  xgettext --language=C++ --from-code=UTF-8 --package-name=nubrelctl --no-location --sort-output \
    --keyword --keyword=Tr --keyword=TrFormat --flag=TrFormat:1:c-format --keyword=TrPlural:1,2 --keyword=TrIn:1c,2 \
    --keyword=N_ --keyword=NC_:1c,2 --keyword=Fail:1 --keyword=Failed:1 --keyword=Format:1 \
    --flag=Fail:1:c-format --flag=Failed:1:c-format --flag=Format:1:c-format --flag=TrPlural:1:c-format \
    --flag=TrPlural:2:c-format -o "$1" ctl/*.cpp
}

case "${1:-}" in
template) template "$2" ;;
update)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  template "$tmp/nubrelctl.pot"
  msgmerge --quiet --update --backup=none --no-location --sort-output po/ja.po "$tmp/nubrelctl.pot"
  ;;
check)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  template "$tmp/nubrelctl.pot"
  msgcmp po/ja.po "$tmp/nubrelctl.pot"
  msgfmt --check --statistics -o /dev/null po/ja.po 2>"$tmp/stats"
  grep -Eq 'fuzzy|untranslated' "$tmp/stats" && { echo "po/ja.po: $(cat "$tmp/stats")" >&2; exit 1; }
  echo ok
  ;;
*) echo "usage: $0 template OUT | update | check" >&2; exit 2 ;;
esac
