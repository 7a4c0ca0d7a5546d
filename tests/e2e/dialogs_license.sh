#!/bin/sh
# The license dialog of the installer under Wine: Decline ends the run
# before anything is extracted with exit code 255, Accept lets the
# installation go on, an empty license must still be accepted, and without
# a License command no dialog appears.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/dialogs_license"
. "$source/tests/e2e/dialogs_common.inc"

mkdir -p "$work/app"
printf 'licensed file\n' >"$work/app/file.txt"
# Silent=2: after the license the window starts the installation itself.
printf 'Silent=2\nLicense=Our terms\n{\n<b>Read</b> this first.\nSecond line.\n}\n' >"$work/license.txt"
printf 'Silent=2\nLicense=Empty terms\n{\n}\n' >"$work/empty.txt"
printf 'Silent=1\nTitle=No license\n' >"$work/none.txt"
installer "$work/license.exe" "$work/license.txt" "$work/app"
installer "$work/empty.exe" "$work/empty.txt" "$work/app"
installer "$work/none.exe" "$work/none.txt" "$work/app"

mkdir -p "$work/declined"
start "$work/declined" "$work/license.exe"
answer "Our terms" Escape
check "declined: exit code" "$(exit_code)" 255
check "declined: nothing extracted" "$(ls "$work/declined")" ""

mkdir -p "$work/accepted"
start "$work/accepted" "$work/license.exe"
answer "Our terms" Return
check "accepted: exit code" "$(exit_code)" 0
check "accepted: file extracted" "$(content "$work/accepted/file.txt")" "licensed file"

mkdir -p "$work/empty"
start "$work/empty" "$work/empty.exe"
answer "Empty terms" Return
check "empty license accepted: exit code" "$(exit_code)" 0
check "empty license accepted: file extracted" "$(content "$work/empty/file.txt")" "licensed file"

mkdir -p "$work/none"
start "$work/none" "$work/none.exe"
if [ -n "$(dialog "License")" ]; then
  check "no License command: no dialog" "dialog shown" "no dialog"
  answer "License" Return
fi
check "no License command: exit code" "$(exit_code)" 0
check "no License command: file extracted" "$(content "$work/none/file.txt")" "licensed file"

[ "$failures" -eq 0 ]
