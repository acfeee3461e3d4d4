#!/usr/bin/env bash
# The translation sources are up to date with the texts of the C++ sources and
# the QML documents (scripts/update-translations changes nothing), and French,
# the complete translation, has no unfinished text: a text added or moved to
# another context without its translation fails here instead of showing in
# English to a French user.
#   test_translations_current.sh SOURCE_DIR
set -u
root="$1"
work="$(mktemp -d /tmp/translations.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# A copy of the tree's sources, so that the check never writes into them.
mkdir -p "$work/tree"
cp -r "$root/src" "$root/qml" "$root/scripts" "$work/tree/"
bash "$work/tree/scripts/update-translations" || { echo "FAIL: update-translations did not run"; exit 1; }
status=0
for ts in "$root"/src/translations/*.ts; do
    name="$(basename "$ts")"
    if ! diff -u "$ts" "$work/tree/src/translations/$name" >"$work/diff"; then
        echo "FAIL: $name is not up to date with the sources (run scripts/update-translations):"
        head -n 40 "$work/diff"
        status=1
    fi
done
unfinished="$(grep -c 'type="unfinished"' "$root/src/translations/vpnclient_fr.ts")"
if [ "$unfinished" -ne 0 ]; then
    echo "FAIL: vpnclient_fr.ts has $unfinished unfinished texts"
    status=1
fi
[ "$status" -eq 0 ] && echo "PASS: translations up to date, French complete"
exit "$status"
