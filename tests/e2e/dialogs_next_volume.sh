#!/bin/sh
# The next-volume prompt of the installer under Wine: when the following
# volume of a multi-volume installer is not beside it, the user types its
# new place, or finds it with the file browser, and the installation
# completes; Cancel leaves the file unfinished: its check fails, it is not
# kept, and the run ends with the code of damaged data.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/dialogs_next_volume"
. "$source/tests/e2e/dialogs_common.inc"

mkdir -p "$work/app"
# Random bytes stay as large when packed: the first volume holds the stub
# and a part of the file, two more volumes the rest.
python3 -c "import random, sys; random.seed(7); sys.stdout.buffer.write(random.randbytes(700000))" >"$work/app/big.bin"
printf 'Silent=1\nTitle=Volume test\n' >"$work/script.txt"
mkdir -p "$work/set"
installer "$work/set/setup.exe" "$work/script.txt" "$work/app" -m0 -v 400k
first=$(ls "$work/set" | grep -i 'part0*1\.' | head -1)
second=$(ls "$work/set" | grep -i 'part0*2\.' | head -1)
check "the installer is split into volumes" "$([ -n "$first" ] && [ -n "$second" ] && echo yes)" "yes"

# prepare CASE: the first volume alone in CASE/setup, the others in
# CASE/moved, and an empty destination CASE/out.
prepare() {
  rm -rf "$work/$1"
  mkdir -p "$work/$1/setup" "$work/$1/moved" "$work/$1/out"
  cp "$work/set/"* "$work/$1/moved/"
  mv "$work/$1/moved/$first" "$work/$1/setup/"
}
# The moved volume seen from the destination, the installer's current
# folder. (Relative, because typed capitals and colons are not reliable
# through the X server's synthetic key events.)
moved='..\moved\'

title="Next volume is required"

prepare typed
start "$work/typed/out" "$work/typed/setup/$first"
answer "$title" Return "$moved$second"
check "typed name: exit code" "$(exit_code)" 0
check "typed name: file complete" "$(cmp -s "$work/app/big.bin" "$work/typed/out/big.bin" && echo same)" "same"

prepare browsed
start "$work/browsed/out" "$work/browsed/setup/$first"
id=$(dialog "$title")
if [ -n "$id" ]; then
  shot "$title"
  xdotool key --window "$id" alt+b 2>/dev/null
  # The browser starts in the folder of the volume it was given.
  browser=$(dialog "Next volume")
  xdotool key --window "$browser" ctrl+a 2>/dev/null
  answer "Next volume" Return "..\\moved\\$second"
  answer "$title" Return
else
  check "browse: dialog shown" "no" "yes"
fi
check "browsed: exit code" "$(exit_code)" 0
check "browsed: file complete" "$(cmp -s "$work/app/big.bin" "$work/browsed/out/big.bin" && echo same)" "same"

prepare cancelled
start "$work/cancelled/out" "$work/cancelled/setup/$first"
answer "$title" Escape
answer "Error" Return
answer "Volume test" Escape
check "cancelled: exit code" "$(exit_code)" 3
check "cancelled: no unfinished file" "$(ls "$work/cancelled/out")" ""

[ "$failures" -eq 0 ]
