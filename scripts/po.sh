#!/usr/bin/env bash
# The message catalogue of the tools (GNU gettext, domain torvenia):
#
#   scripts/po.sh update   extracts the messages of the sources into
#                          po/torvenia.pot and merges them into each
#                          po/<lang>.po (make po): then translate the entries
#                          msgmerge left empty or marked fuzzy
#   scripts/po.sh check    fails, naming them, when a message of the sources
#                          has no translation, or a fuzzy one, in a po/<lang>.po,
#                          or when msgfmt --check finds a fault; writes nothing;
#                          77 (skipped) without the gettext tools
#
# The sources are every C++ file under tools/ and libs/libros/: messages are
# marked there with _() and N_() (libs/libros: dgettext through _()).
set -eu
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/po.sh update|check" >&2
  exit 2
}
[ $# -eq 1 ] || usage
for c in xgettext msgmerge msgfmt msgattrib; do
  command -v $c >/dev/null 2>&1 || {
    echo "scripts/po.sh: $c is missing: install Debian's package gettext" >&2
    [ "$1" = check ] && exit 77  # the test's skip
    exit 2
  }
done

extract() {  # the template of the sources' messages into $1
  find tools libs/libros -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
    xgettext --files-from=- --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ \
      --add-comments=TRANSLATORS: --package-name=torvenia --msgid-bugs-address=torvenia@localhost \
      --sort-by-file -o "$1"
}

case $1 in
  update)
    extract po/torvenia.pot
    for po in po/*.po; do
      msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" po/torvenia.pot
      echo "$po: $(msgfmt --check --statistics -o /dev/null "$po" 2>&1)"
    done
    ;;
  check)
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    extract "$tmp/torvenia.pot"
    fallo=0
    for po in po/*.po; do
      msgmerge --quiet --no-fuzzy-matching -o "$tmp/merged.po" "$po" "$tmp/torvenia.pot"
      if ! stats=$(msgfmt --check --statistics -o /dev/null "$tmp/merged.po" 2>&1); then
        echo "$po: msgfmt --check: $stats"
        fallo=1
        continue
      fi
      echo "$po: $stats"
      case $stats in *untranslated* | *fuzzy*)
        fallo=1
        echo "$po: these messages of the sources have no translation (run make po, then translate them):"
        { msgattrib --untranslated --no-obsolete "$tmp/merged.po"
          msgattrib --only-fuzzy --no-obsolete "$tmp/merged.po"; } | grep -E '^(#:|msgid )' | grep -v '^msgid ""$' || true
        ;;
      esac
    done
    exit $fallo
    ;;
  *) usage ;;
esac
