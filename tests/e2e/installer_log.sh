#!/bin/sh
# The log of a long Install run, with the x86_64 stub under Wine: the window
# takes the log lines in batches, and still ends with every line, in order,
# with the red line of a damaged file among them. Then the same installer
# without any display: it cannot show its window, installs nothing and must
# not end with 0.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/installer_log"
rm -rf "$work"
mkdir -p "$work/app" "$work/installed" "$work/headless"
. "$source/tests/e2e/installer_common.inc"

# 600 small files in 6 folders; the damaged one sits in the middle of the
# archive, so that lines come before and after its error line.
i=0
while [ $i -lt 600 ]; do
  folder="$work/app/folder$((i % 6))"
  mkdir -p "$folder"
  printf 'file %d of the log test\r\n' $i >"$folder/file$(printf %03d $i).txt"
  i=$((i + 1))
done
printf 'the data of this file gets damaged\r\n' >"$work/app/folder0/file300.txt"
printf 'Title=Log test\n' >"$work/script.txt"
pack "$work/setup.exe" "$work/script.txt" "$work/app"
python3 - "$work/setup.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b"the data of this file")
assert at > 0, "text not found"
data[at] ^= 0x20
open(sys.argv[1], 'wb').write(data)
PY

x86_64-w64-mingw32-gcc -O2 -o "$work/pane_text.exe" "$source/tests/e2e/programs/pane_text.c"

# The lines the log must hold: "Extracting NAME" for every entry in archive
# order (as the listing gives them), and the damaged file's error line right
# after its own line.
"$vok" l --json "$work/setup.exe" >"$work/listing.json"

start_display
launch "$work/installed" "$work/setup.exe" /s
box=$(find_window "Error")
if [ -n "$box" ]; then ok "summary box"; else bad "no summary box"; fi
[ -n "$box" ] && press "$box" Return
window=$(find_window "Log test")
if [ -n "$window" ]; then ok "the window stays with its log"; else bad "no window with the log"; fi
(cd "$work" && timeout 120 sh "$source/scripts/wine-run" "$work/pane_text.exe" "Log test" 103) >"$work/log.txt" || true
[ -n "$window" ] && press "$window" Return
expect_eq "damaged file: exit code" "$(finish)" 3

python3 - "$work/log.txt" "$work/listing.json" >"$work/check.txt" <<'PY' || true
import json, re, sys
log = open(sys.argv[1], 'rb').read().decode('latin-1')
lines = re.split(r'\r\n|\r|\n', log)
if lines and lines[-1] == '':
    lines.pop()
entries = [entry['name'] for entry in json.load(open(sys.argv[2]))['entries']]
expected = ['Extracting ' + name for name in entries]
damaged = expected.index('Extracting folder0\\file300.txt')
problems = []
errors = [n for n, line in enumerate(lines) if not line.startswith('Extracting ')]
if len(errors) != 1 or errors[0] != damaged + 1 or 'file300.txt' not in lines[errors[0]]:
    problems.append('error lines at %r, one wanted at %d: %r' % (errors[:5], damaged + 1, [lines[n] for n in errors[:5]]))
rest = [line for line in lines if line.startswith('Extracting ')]
if rest != expected:
    problems.append('%d Extracting lines, %d entries; first difference: %r' % (
        len(rest), len(expected), next(((a, b) for a, b in zip(rest, expected) if a != b), None)))
print('\n'.join(problems) if problems else 'complete')
PY
expect_eq "the log holds every line in order" "$(cat "$work/check.txt")" "complete"

# No display at all: the window cannot be created. A Wine server left
# running without a display would keep a desktop without one for the
# following scripts, so this one stops it.
stop_display
status=0
(
  cd "$work/headless"
  unset DISPLAY WAYLAND_DISPLAY
  WINEPREFIX="$VOK_WINEPREFIX" wineserver -k 2>/dev/null || true
  WINEPREFIX="$VOK_WINEPREFIX" wineserver -w 2>/dev/null || true
  timeout 90 sh "$source/scripts/wine-run" "$work/setup.exe" /s >/dev/null 2>&1
) || status=$?
WINEPREFIX="$VOK_WINEPREFIX" wineserver -k 2>/dev/null || true
WINEPREFIX="$VOK_WINEPREFIX" wineserver -w 2>/dev/null || true
expect_eq "no display: exit code" "$status" 2
if [ -z "$(ls -A "$work/headless")" ]; then ok "no display: nothing installed"; else bad "no display: files installed"; fi

[ "$failures" -eq 0 ]
