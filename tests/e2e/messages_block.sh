#!/bin/sh
# A messages block placed between the stub and the archive translates the
# main window: its caption and the label of the destination box, and its
# scale entry 120*100 makes the window and its controls a fifth wider with
# the heights unchanged. A block that translates "LTR" to "RTL" mirrors the
# window and its controls. Arguments: the win64 build folder, the source
# folder.
set -e
. "$2/tests/e2e/programs/gui_session.sh"
work="$build/e2e/messages_block"
rm -rf "$work"
mkdir -p "$work/app"
build_probe "$work"
printf 'hello\n' > "$work/app/hello.txt"
printf 'Text=The window in the translation\r\n' > "$work/script.txt"

# The blocks: keys are the CRC-32 of "$", the dialog name and the English text.
python3 - "$work" <<'PY'
import sys, zlib
def key(context, text):
    return '%08x' % (zlib.crc32(('$' + context + text).encode('latin-1')) & 0xffffffff)
lines = ['***messages***',
         key('STARTDLG', 'Zelmik self-extracting archive') + '="Selbstentpackendes Archiv"',
         key('STARTDLG', '&Destination folder') + '="&Zielordner"',
         key('STARTDLG', '') + '="120*100"']
open(sys.argv[1] + '/scaled.txt', 'w', newline='').write('\r\n'.join(lines) + '\r\n')
mirrored = ['***messages***', key('LTR', 'LTR') + '="RTL"']
open(sys.argv[1] + '/mirrored.txt', 'w', newline='').write('\r\n'.join(mirrored) + '\r\n')
PY
for variant in scaled mirrored; do
  cat "$build/vok-sfx.exe" "$work/$variant.txt" > "$work/stub-$variant.exe"
  "$vok" sfx -q --stub "$work/stub-$variant.exe" --script "$work/script.txt" "$work/$variant.exe" "$work/app"
done
"$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$work/script.txt" "$work/plain.exe" "$work/app"

# run_installer NAME TITLE: starts the installer, describes its window
# (NAME.txt, NAME.geometry, NAME.png), cancels it and checks the exit code.
run_installer() {
  cd "$work"
  sh "$wine_run" "$work/$1.exe" > /dev/null 2>&1 &
  installer=$!
  probe_window "$2" "$work/$1.txt" || true
  xdotool search --name "^$2\$" getwindowgeometry --shell > "$work/$1.geometry" 2>/dev/null || true
  import -window root "$work/$1.png" 2>/dev/null || true
  cancel_window "$2" || true
  status=0
  wait $installer || status=$?
  check "$1: Cancel ends the installer with the user-break code" "$status" 255
  cat "$work/$1.txt"
}

run_installer plain "Zelmik self-extracting archive"
run_installer scaled "Selbstentpackendes Archiv"
run_installer mirrored "Zelmik self-extracting archive"

plain="$work/plain.txt"
scaled="$work/scaled.txt"
mirrored="$work/mirrored.txt"
check "untranslated label" "$(grep -c '"&Destination folder"' "$plain")" 1
check "translated label" "$(grep -c '"&Zielordner"' "$scaled")" 1

# The client area is a fifth wider, as high as before.
width=$(field "$plain" client 2)
height=$(field "$plain" client 3)
check "scaled client width" "$(field "$scaled" client 2)" $((width * 120 / 100))
check "scaled client height" "$(field "$scaled" client 3)" "$height"
# So is the window the X server shows (Wine leaves the frame to a window
# manager, and there is none).
plain_width=$(sed -n 's/^WIDTH=//p' "$work/plain.geometry")
scaled_width=$(sed -n 's/^WIDTH=//p' "$work/scaled.geometry")
check "X window of the scaled installer" "$(sed -n 's/^HEIGHT=//p' "$work/scaled.geometry")" \
  "$(sed -n 's/^HEIGHT=//p' "$work/plain.geometry")"
check_true "X window a fifth wider ($plain_width -> $scaled_width)" \
  "[ -n '$plain_width' ] && [ $((plain_width * 119 / 100)) -le '$scaled_width' ] && [ '$scaled_width' -le $((plain_width * 121 / 100)) ]"
# Buttons and the progress bar: places and widths scale, rows and heights stay.
for id in 1 2 102 104; do
  check "control $id x" "$(control_field "$scaled" $id 3)" $(($(control_field "$plain" $id 3) * 120 / 100))
  check "control $id y" "$(control_field "$scaled" $id 4)" "$(control_field "$plain" $id 4)"
  check "control $id width" "$(control_field "$scaled" $id 5)" $(($(control_field "$plain" $id 5) * 120 / 100))
  check "control $id height" "$(control_field "$scaled" $id 6)" "$(control_field "$plain" $id 6)"
done

# Right to left: the window and every control carry WS_EX_LAYOUTRTL.
check_true "plain window left to right" "[ \$(( $(field "$plain" exstyle 2) & 0x400000 )) -eq 0 ]"
check_true "mirrored window right to left" "[ \$(( $(field "$mirrored" exstyle 2) & 0x400000 )) -ne 0 ]"
for id in 1 2 101 102 103; do
  check_true "control $id mirrored" "[ \$(( $(control_field "$mirrored" $id 7) & 0x400000 )) -ne 0 ]"
done

[ "$failures" -eq 0 ]
