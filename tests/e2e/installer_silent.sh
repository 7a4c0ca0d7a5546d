#!/bin/sh
# Whole installs by the x86_64 stub under Wine without a user: with /s a
# clean installer shows no window, extracts into the script's Path (or,
# without a script, into the current folder) and ends with 0; with Silent in
# the script the window shows and installs by itself.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/installer_silent"
rm -rf "$work"
mkdir -p "$work/app/docs/deep" "$work/target" "$work/here"
. "$source/tests/e2e/installer_common.inc"

printf 'hello\r\n' >"$work/app/hello.txt"
head -c 300000 /dev/urandom >"$work/app/docs/random.bin"
: >"$work/app/docs/empty.txt"
printf 'deep\n' >"$work/app/docs/deep/note.txt"
target_windows="$(windows_path "$work/target/App")"
printf 'Title=Silent test\nText=not shown\nPath=%s\n' "$target_windows" >"$work/with-path.txt"
pack "$work/with-path.exe" "$work/with-path.txt" "$work/app"
pack "$work/no-script.exe" "" "$work/app"
printf 'Title=Auto test\nSilent\nPath=%s\n' "$(windows_path "$work/auto")" >"$work/auto.txt"
pack "$work/auto.exe" "$work/auto.txt" "$work/app"

start_display

# A script with Path: the folder is created with its parents.
launch "$work" "$work/with-path.exe" /s
sleep 1
if [ -n "$(xdotool search --onlyvisible --name 'Silent test' 2>/dev/null)" ]; then
  bad "silent install showed its window"
fi
expect_eq "silent install with Path: exit code" "$(finish)" 0
if same_tree "$work/app" "$work/target/App"; then ok "files identical in the Path folder"; else bad "files differ"; fi

# No script: the current folder is the destination.
launch "$work/here" "$work/no-script.exe" /S
expect_eq "silent install without a script: exit code" "$(finish)" 0
if same_tree "$work/app" "$work/here"; then ok "files identical in the current folder"; else bad "files differ"; fi

# The script's Silent without a digit: the window shows and the
# installation starts by itself.
launch "$work" "$work/auto.exe"
expect_eq "Silent in the script: exit code" "$(finish)" 0
if same_tree "$work/app" "$work/auto"; then ok "Silent in the script: files identical"; else bad "Silent in the script: files differ"; fi

[ "$failures" -eq 0 ]
