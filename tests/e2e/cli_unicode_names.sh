#!/bin/sh
# The Windows vok.exe packs, lists and extracts names outside the local code
# page (its manifest makes UTF-8 its code page): the archive it writes is the
# one the Linux build writes for the same tree, byte for byte, and its own
# extraction gives the tree back.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
vok="$(dirname "$build")/native/vok"
work="$build/e2e/cli_unicode_names"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
wine_vok() { sh "$source/scripts/wine-run" "$build/vok.exe" "$@"; }

rm -rf "$work"
mkdir -p "$work/tree/données/空のフォルダ"
printf 'plain\n' > "$work/tree/plain.txt"
printf 'code page\n' > "$work/tree/données/grüße.txt"
printf 'greek\n' > "$work/tree/données/αβγ.txt"
seq 1 3000 > "$work/tree/données/日本語.txt"
touch -d '2024-05-06 07:08:09' "$work/tree" "$work/tree/données" "$work/tree/données/空のフォルダ" "$work"/tree/*.txt \
  "$work"/tree/données/*.txt

failures=0
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: got $2, expected $3"
    failures=$((failures + 1))
  fi
}

status=0
(cd "$work" && wine_vok a -q архив.vok tree) || status=$?
check "vok.exe a exits 0" "$status" 0
check "the archive has the name given" "$([ -f "$work/архив.vok" ] && echo yes)" yes
(cd "$work" && "$vok" a -q linux.vok tree)
check "the archive is the Linux build's, byte for byte" \
  "$(cmp -s "$work/архив.vok" "$work/linux.vok" && echo same || echo different)" same

status=0
(cd "$work" && wine_vok l архив.vok) >"$work/list.txt" || status=$?
check "vok.exe l exits 0" "$status" 0
for name in 'tree\données\grüße.txt' 'tree\données\αβγ.txt' 'tree\données\日本語.txt' 'tree\données\空のフォルダ\'; do
  check "vok.exe l shows $name" "$(grep -cF "$name" "$work/list.txt")" 1
done

status=0
(cd "$work" && wine_vok x -q -o out архив.vok) || status=$?
check "vok.exe x exits 0" "$status" 0
check "the extracted tree is the packed one" \
  "$(diff -r "$work/tree" "$work/out/tree" >/dev/null 2>&1 && echo same || echo different)" same
check "the empty folder came back" "$([ -d "$work/out/tree/données/空のフォルダ" ] && echo yes)" yes

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
