#!/bin/sh
# The Windows vok.exe x follows no link planted in the destination: Wine
# shows the Unix links made here as reparse points, the way Windows shows
# symbolic links and junctions. A folder link on the way to an archived
# name is never entered, and a file link under an archived name is
# replaced, not written through.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/cli_planted_links"
rm -rf "$work"
. "$source/tests/e2e/installer_common.inc"
wine_vok() { sh "$source/scripts/wine-run" "$build/vok.exe" "$@"; }

mkdir -p "$work/tree/dir" "$work/out" "$work/elsewhere"
printf 'planted\n' > "$work/tree/dir/planted"
printf 'new\n' > "$work/tree/file.txt"
(cd "$work/tree" && "$vok" a -q ../links.vok dir file.txt)
printf 'kept\n' > "$work/elsewhere/kept"
printf 'victim\n' > "$work/victim"
ln -s ../elsewhere "$work/out/dir"
ln -s ../victim "$work/out/file.txt"

# Whether the folder link could be replaced is up to the system (Wine
# cannot remove a folder link by itself); what matters is where data went.
(cd "$work" && wine_vok x -y -o out links.vok) >"$work/out.txt" 2>&1 || true
expect_eq "nothing was written through the folder link" "$(ls "$work/elsewhere")" kept
expect_eq "the folder the link points to keeps its file" "$(cat "$work/elsewhere/kept")" kept
expect_eq "the file the link pointed to is unchanged" "$(cat "$work/victim")" victim
expect_eq "the file link was replaced by the archived file" \
  "$([ -L "$work/out/file.txt" ] && echo link || cat "$work/out/file.txt")" new

[ "$failures" -eq 0 ]
