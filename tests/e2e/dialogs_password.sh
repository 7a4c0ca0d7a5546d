#!/bin/sh
# The password prompt of the installer under Wine: asked once for all the
# encrypted files of a run (also after a wrong password), asked before the
# window for encrypted headers, and Cancel stops the run.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/dialogs_password"
. "$source/tests/e2e/dialogs_common.inc"

mkdir -p "$work/app"
printf 'first secret file\n' >"$work/app/a.txt"
printf 'second secret file\n' >"$work/app/b.txt"
printf 'Silent=1\nTitle=Password test\n' >"$work/script.txt"
installer "$work/data.exe" "$work/script.txt" "$work/app" -m0 -psesame
installer "$work/headers.exe" "$work/script.txt" "$work/app" -m0 -psesame --encrypt-headers

title="Enter password"

# no_second_prompt: the run ends without asking again; a second dialog is
# answered and counted as a failure.
no_second_prompt() {
  if [ -n "$(dialog "$title")" ]; then
    check "$1: asked once" "asked again" "asked once"
    answer "$title" Escape
  fi
}

mkdir -p "$work/right"
start "$work/right" "$work/data.exe"
answer "$title" Return sesame
no_second_prompt "right password"
check "right password: exit code" "$(exit_code)" 0
check "right password: first file" "$(content "$work/right/a.txt")" "first secret file"
check "right password: second file" "$(content "$work/right/b.txt")" "second secret file"

# Encrypted headers: the script itself is behind the password, so the
# prompt comes before any window; the extraction then reuses the answer.
mkdir -p "$work/headers"
start "$work/headers" "$work/headers.exe"
answer "$title" Return sesame
no_second_prompt "encrypted headers"
check "encrypted headers: exit code" "$(exit_code)" 0
check "encrypted headers: files" "$(cat "$work/headers/a.txt" "$work/headers/b.txt" 2>/dev/null | tr '\n' ' ')" \
  "first secret file second secret file "

# A wrong password is remembered too: both files fail their check, the
# window shows the log after the summary box, and the run ends with the
# code of damaged data. (A second prompt would hold back the summary box.)
mkdir -p "$work/wrong"
start "$work/wrong" "$work/data.exe"
answer "$title" Return wrong
answer "Error" Return
answer "Password test" Escape
check "wrong password: exit code" "$(exit_code)" 3
check "wrong password: no file kept" "$(ls "$work/wrong")" ""

# Cancel: the file is reported with a red line and the log stays until the
# user closes the window. Nothing was extracted, which is recorded as a
# warning first; the user break is recorded only over no code at all.
mkdir -p "$work/cancel"
start "$work/cancel" "$work/data.exe"
answer "$title" Escape
answer "Error" Return
answer "Password test" Escape
check "cancel: exit code" "$(exit_code)" 1
check "cancel: nothing extracted" "$(ls "$work/cancel")" ""

[ "$failures" -eq 0 ]
