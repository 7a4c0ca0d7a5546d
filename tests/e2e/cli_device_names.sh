#!/bin/sh
# The Windows vok.exe x extracts entries whose names Windows opens as
# devices (aux.c, CON, nul.txt, with the spaces Windows strips) under a
# name with a leading "_", says so on standard error and goes on; the
# other entries come out as they are.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/cli_device_names"
rm -rf "$work"
. "$source/tests/e2e/installer_common.inc"
wine_vok() { sh "$source/scripts/wine-run" "$build/vok.exe" "$@"; }

mkdir -p "$work/tree/CON" "$work/tree/src"
printf 'aux\n' > "$work/tree/aux.c"
printf 'inside\n' > "$work/tree/CON/nul.txt"
printf 'spaced\n' > "$work/tree/com1 .txt"
printf 'log\n' > "$work/tree/src/Lpt3.log"
printf 'printer\n' > "$work/tree/prn"
printf 'plain\n' > "$work/tree/plain.txt"
printf 'console\n' > "$work/tree/console.txt"
(cd "$work/tree" && "$vok" a -q ../devices.vok .)

status=0
(cd "$work" && wine_vok x -o out devices.vok) >"$work/out.txt" 2>"$work/err.txt" || status=$?
expect_eq "vok.exe x: exit code" "$status" 0
for pair in 'aux.c:_aux.c' 'CON/nul.txt:_CON/_nul.txt' 'com1 .txt:_com1 .txt' 'src/Lpt3.log:src/_Lpt3.log' \
  'prn:_prn' 'plain.txt:plain.txt' 'console.txt:console.txt'; do
  packed="${pair%%:*}"
  extracted="${pair#*:}"
  expect_eq "$packed comes out as $extracted" "$(cat "$work/out/$extracted" 2>/dev/null)" "$(cat "$work/tree/$packed")"
done
expect_eq "nothing else was extracted" "$(cd "$work/out" && find . -type f | wc -l)" 7
for line in 'aux.c names a device on Windows; extracted as _aux.c' \
  'CON\nul.txt names a device on Windows; extracted as _CON\_nul.txt' \
  'com1 .txt names a device on Windows; extracted as _com1 .txt'; do
  expect_eq "vok.exe x says: $line" "$(grep -cF "vok: $line" "$work/err.txt")" 1
done
expect_eq "no line names the harmless ones" "$(grep -c 'console\|plain' "$work/err.txt")" 0

[ "$failures" -eq 0 ]
