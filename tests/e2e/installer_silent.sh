#!/bin/sh
# Whole installs by the x86_64 stub under Wine without a user: with /s a
# clean installer shows no window, extracts into the script's Path (or,
# without a script, into the current folder) and ends with 0; with Silent in
# the script the window shows and installs by itself. With Silent=2 the
# window, with its title, is on the screen while the extraction runs: the
# replace prompt it raises for a file already in the destination appears
# beside it, not alone.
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

printf 'Title=Silent two\nSilent=2\nPath=%s\n' "$(windows_path "$work/two")" >"$work/two.txt"
pack "$work/two.exe" "$work/two.txt" "$work/app"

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

# Silent=2: the window shows by itself; a file already in the destination
# stops the extraction at the replace prompt, and the window stands beside
# it with its title. Yes replaces the file and the run ends cleanly.
mkdir -p "$work/two"
printf 'old\n' >"$work/two/hello.txt"
launch "$work" "$work/two.exe"
prompt="$(find_window 'Confirm file replace')"
if [ -n "$prompt" ]; then ok "Silent=2: the replace prompt came"; else bad "Silent=2: no replace prompt"; fi
main="$(find_window 'Silent two')"
if [ -n "$main" ]; then
  ok "Silent=2: the main window is visible during the extraction"
  expect_eq "Silent=2: the window's title" "$(xdotool getwindowname "$main")" "Silent two"
  import -window root "$work/silent-two.png" 2>/dev/null || true
else
  bad "Silent=2: the main window is not visible during the extraction"
fi
[ -n "$prompt" ] && press "$prompt" Return
expect_eq "Silent=2: exit code" "$(finish)" 0
if same_tree "$work/app" "$work/two"; then ok "Silent=2: files identical"; else bad "Silent=2: files differ"; fi

[ "$failures" -eq 0 ]
