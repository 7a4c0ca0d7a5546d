#!/bin/sh
# The Windows vok.exe packs, lists and extracts names outside the local code
# page (its manifest makes UTF-8 its code page): the archive it writes is the
# one the Linux build writes for the same tree, byte for byte, and its own
# extraction gives the tree back.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/cli_unicode_names"
rm -rf "$work"
. "$source/tests/e2e/installer_common.inc"
wine_vok() { sh "$source/scripts/wine-run" "$build/vok.exe" "$@"; }

mkdir -p "$work/tree/données/空のフォルダ"
printf 'plain\n' > "$work/tree/plain.txt"
printf 'code page\n' > "$work/tree/données/grüße.txt"
printf 'greek\n' > "$work/tree/données/αβγ.txt"
seq 1 3000 > "$work/tree/données/日本語.txt"
touch -d '2024-05-06 07:08:09' "$work/tree" "$work/tree/données" "$work/tree/données/空のフォルダ" "$work"/tree/*.txt \
  "$work"/tree/données/*.txt

status=0
(cd "$work" && wine_vok a -q архив.vok tree) || status=$?
expect_eq "vok.exe a: exit code" "$status" 0
expect_eq "the archive has the name given" "$([ -f "$work/архив.vok" ] && echo yes)" yes
(cd "$work" && "$vok" a -q linux.vok tree)
expect_eq "the archive is the Linux build's, byte for byte" \
  "$(cmp -s "$work/архив.vok" "$work/linux.vok" && echo same || echo different)" same

status=0
(cd "$work" && wine_vok l архив.vok) >"$work/list.txt" || status=$?
expect_eq "vok.exe l: exit code" "$status" 0
for name in 'tree\données\grüße.txt' 'tree\données\αβγ.txt' 'tree\données\日本語.txt' 'tree\données\空のフォルダ\'; do
  expect_eq "vok.exe l shows $name" "$(grep -cF "$name" "$work/list.txt")" 1
done

status=0
(cd "$work" && wine_vok x -q -o out архив.vok) || status=$?
expect_eq "vok.exe x: exit code" "$status" 0
if same_tree "$work/tree" "$work/out/tree"; then ok "the extracted tree is the packed one"; else bad "the extracted tree differs"; fi
expect_eq "the empty folder came back" "$([ -d "$work/out/tree/données/空のフォルダ" ] && echo yes)" yes

[ "$failures" -eq 0 ]
