#!/bin/sh
# The x86_64 stub, run under Wine, finds the archive appended to it, reads
# the installer script from the comment and ends with the error state's
# code: 0 for an intact installer, 3 when the comment's data is damaged.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
vok="$(dirname "$build")/native/vok"
work="$build/e2e/stub_reads_archive"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
rm -rf "$work"
mkdir -p "$work/app"
printf 'hello\n' > "$work/app/hello.txt"
printf 'Title=E2E test\nText=reading the script\n' > "$work/script.txt"
"$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$work/script.txt" "$work/setup.exe" "$work/app"

run() {
  status=0
  timeout 120 sh "$source/scripts/wine-run" "$1" /s || status=$?
  echo "$status"
}

failures=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: exit code $2, expected $3"
    failures=$((failures + 1))
  else
    echo "ok: $1: exit code $2"
  fi
}

expect "intact installer" "$(run "$work/setup.exe")" 0

# Damage one byte of the script inside the comment: its data CRC fails.
python3 - "$work/setup.exe" "$work/damaged.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.rfind(b'reading the script')
assert at > 0
data[at] ^= 0x20
open(sys.argv[2], 'wb').write(data)
PY
expect "damaged comment" "$(run "$work/damaged.exe")" 3

# The bare stub carries no archive: nothing to read, nothing recorded.
cp "$build/vok-sfx.exe" "$work/bare.exe"
expect "stub without archive" "$(run "$work/bare.exe")" 0

[ "$failures" -eq 0 ]
