#!/bin/sh
# The replace prompt of the installer under Wine: files that already exist
# in the destination are answered Yes, No, Rename (with a cancelled rename
# first), Yes to All (which also replaces a read-only file without asking),
# No to All, and Cancel (exit code 255, nothing further extracted); the
# script's Overwrite answers without any dialog.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/dialogs_replace"
. "$source/tests/e2e/dialogs_common.inc"

mkdir -p "$work/app"
for name in 1-no 2-yes 3-rename 4-all 5-after-all; do printf 'new %s\n' "$name" >"$work/app/$name.txt"; done
printf 'Silent=1\nTitle=Replace test\n' >"$work/silent.txt"
printf 'Silent=1\nOverwrite=2\n' >"$work/skip.txt"
installer "$work/setup.exe" "$work/silent.txt" "$work/app"
installer "$work/skip.exe" "$work/skip.txt" "$work/app"

# fill FOLDER: the destination with an old copy of every file.
fill() {
  rm -rf "$1"
  mkdir -p "$1"
  for name in 1-no 2-yes 3-rename 4-all 5-after-all; do printf 'old %s\n' "$name" >"$1/$name.txt"; done
}

title="Confirm file replace"

fill "$work/answers"
chmod a-w "$work/answers/5-after-all.txt"
start "$work/answers" "$work/setup.exe"
answer "$title" n
answer "$title" y
answer "$title" r
answer "Rename" Escape
answer "$title" r
answer "Rename" Return "renamed.txt"
answer "$title" a
check "answers: exit code" "$(exit_code)" 0
check "No keeps the old file" "$(content "$work/answers/1-no.txt")" "old 1-no"
check "Yes replaces" "$(content "$work/answers/2-yes.txt")" "new 2-yes"
check "Rename keeps the old file" "$(content "$work/answers/3-rename.txt")" "old 3-rename"
check "Rename writes the new name" "$(content "$work/answers/renamed.txt")" "new 3-rename"
check "Yes to All replaces" "$(content "$work/answers/4-all.txt")" "new 4-all"
check "after Yes to All a read-only file is replaced unasked" "$(content "$work/answers/5-after-all.txt")" \
  "new 5-after-all"

fill "$work/no-to-all"
start "$work/no-to-all" "$work/setup.exe"
answer "$title" y
answer "$title" l
check "no to all: exit code" "$(exit_code)" 0
check "Yes before No to All replaces" "$(content "$work/no-to-all/1-no.txt")" "new 1-no"
check "No to All keeps the file asked about" "$(content "$work/no-to-all/2-yes.txt")" "old 2-yes"
check "No to All keeps the later files unasked" "$(content "$work/no-to-all/5-after-all.txt")" "old 5-after-all"

fill "$work/cancel"
rm "$work/cancel/1-no.txt"
start "$work/cancel" "$work/setup.exe"
answer "$title" c
# The cancel ends the run at once; the window shows its log until closed.
click_close "Replace test"
check "cancel: exit code" "$(exit_code)" 255
check "a file before the cancel is extracted" "$(content "$work/cancel/1-no.txt")" "new 1-no"
check "the file asked about is kept" "$(content "$work/cancel/2-yes.txt")" "old 2-yes"
check "nothing after the cancel is replaced" "$(content "$work/cancel/3-rename.txt")" "old 3-rename"

# The script's Overwrite=2 answers No for every file; a dialog would be a
# failure. One file is missing, so that the run extracts something (a run
# that extracts nothing ends with a warning).
fill "$work/skip"
rm "$work/skip/3-rename.txt"
start "$work/skip" "$work/skip.exe"
if [ -n "$(dialog "$title")" ]; then
  check "Overwrite=2 asks nothing" "dialog shown" "no dialog"
  answer "$title" l
fi
check "Overwrite=2: exit code" "$(exit_code)" 0
check "Overwrite=2 keeps the files" "$(cat "$work/skip/"*.txt | tr '\n' ' ')" \
  "old 1-no old 2-yes new 3-rename old 4-all old 5-after-all "

[ "$failures" -eq 0 ]
