#!/bin/sh
# Errors at the end of an Install run, with the x86_64 stub under Wine and
# the silent switch: a file whose data is damaged gives its red line, the
# summary box and the window with "Close", and the exit code 3 (damaged
# data); the good files around it are extracted. A script whose data is
# damaged is dropped without a visible line (its message has no text): the
# installer runs as one without a script, into the current folder, and ends
# with 0 since the error state is reset before the extraction. The bare stub
# reports that it holds no archive and ends with the warning code.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/installer_errors"
rm -rf "$work"
mkdir -p "$work/app" "$work/crc" "$work/comment"
. "$source/tests/e2e/installer_common.inc"

printf 'first file\r\n' >"$work/app/a-first.txt"
printf 'the data of this file gets damaged\r\n' >"$work/app/b-damaged.txt"
printf 'last file\r\n' >"$work/app/c-last.txt"
printf 'Title=Errors test\nText=damage ahead\n' >"$work/script.txt"
pack "$work/setup.exe" "$work/script.txt" "$work/app"

# damage INPUT OUTPUT TEXT: flips one bit in the first occurrence of TEXT.
damage() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(sys.argv[3].encode())
assert at > 0, "text not found"
data[at] ^= 0x20
open(sys.argv[2], 'wb').write(data)
PY
}
damage "$work/setup.exe" "$work/crc.exe" "the data of this file"
damage "$work/setup.exe" "$work/comment.exe" "damage ahead"

start_display

# close_after_summary NAME TITLE: the summary box appears, then the main
# window of that title with its log; Return closes the box and then the
# window (Close is its default button).
close_after_summary() {
  box=$(find_window "Error")
  if [ -z "$box" ]; then
    bad "$1: no summary box"
    return
  fi
  ok "$1: summary box"
  press "$box" Return
  window=$(find_window "$2")
  if [ -z "$window" ]; then
    bad "$1: the window did not stay"
    return
  fi
  ok "$1: the window stays with its log"
  sleep 0.5
  if [ -s "$work/rc" ]; then
    bad "$1: ended before Close"
    return
  fi
  press "$window" Return
}

launch "$work/crc" "$work/crc.exe" /s
close_after_summary "damaged file data" "Errors test"
expect_eq "damaged file data: exit code" "$(finish)" 3
if [ -e "$work/crc/b-damaged.txt" ]; then bad "the damaged file was kept"; else ok "the damaged file was not kept"; fi
if cmp -s "$work/app/a-first.txt" "$work/crc/a-first.txt" && cmp -s "$work/app/c-last.txt" "$work/crc/c-last.txt"; then
  ok "the intact files around it were extracted"
else
  bad "intact files missing"
fi

launch "$work/comment" "$work/comment.exe" /s
expect_eq "damaged script: exit code" "$(finish)" 0
if same_tree "$work/app" "$work/comment"; then ok "damaged script: files installed"; else bad "damaged script: files differ"; fi

# The bare stub carries no archive: the reader's line, the general summary,
# and the warning code (nothing was extracted).
mkdir -p "$work/bare"
cp "$build/vok-sfx.exe" "$work/bare/bare.exe"
launch "$work/bare" "$work/bare/bare.exe" /s
close_after_summary "stub without archive" "Zelmik self-extracting archive"
expect_eq "stub without archive: exit code" "$(finish)" 1

[ "$failures" -eq 0 ]
