#!/bin/sh
# Whole silent installs by the x86_64 stub under Wine that exercise the
# script's actions: Presetup before the extraction (waited for), Delete,
# a shortcut in the programs menu, the remembered destination in the
# registry, Setup with the installer's switches; and a TempMode run whose
# Setup is waited for before the temporary folder is removed, and one whose
# question is answered No (exit code 255, nothing run). The stand-in
# program vok_record_command writes what it was given to a file.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
vok="$(dirname "$build")/native/vok"
recorder="$build/vok_record_command.exe"
work="$build/e2e/installer_actions"
rm -rf "$work"
mkdir -p "$work/app/bin" "$work/temp-app"

failures=0
ok() { printf 'ok: %s\n' "$1"; }
bad() {
  printf 'FAIL: %s\n' "$1"
  failures=$((failures + 1))
}
# The Windows form of a path on this machine (Wine's drive Z: is the root).
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }
# Runs a program without a display, then waits for the prefix's Wine server
# to end: a server started without a display would keep the next install's
# windows from appearing.
wine_run() {
  run_status=0
  timeout 120 sh "$source/scripts/wine-run" "$@" || run_status=$?
  WINEPREFIX="$VOK_WINEPREFIX" wineserver -w 2>/dev/null || true
  return $run_status
}
# The installer makes its (hidden) main window even when silent: it needs a
# display.
install() { timeout 120 xvfb-run -a sh "$source/scripts/wine-run" "$@"; }
# pack OUTPUT SCRIPT FOLDER: an installer of the folder's contents.
pack() { (cd "$3" && "$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$2" "$1" .); }
# Waits (at most half a minute) until a record has that many lines.
wait_for_lines() {
  i=0
  while [ $i -lt 300 ]; do
    if [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

user_folder="$VOK_WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
unique="Vok E2E $$"
programs="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
cleanup() {
  rm -rf "$programs/$unique"
  [ -z "$value_name" ] || wine_run reg delete 'HKCU\Software\Zelmik SFX' /v "$value_name" /f >/dev/null 2>&1 || true
}
value_name=""
trap cleanup EXIT

# The destination already holds a Presetup program and files to delete.
target="$work/target"
mkdir -p "$target"
cp "$recorder" "$target/pre.exe"
printf 'old\n' >"$target/old1.txt"
printf 'old\n' >"$target/old2.txt"
printf 'keep\n' >"$target/keep.txt"
cp "$recorder" "$work/app/setup.exe"
cp "$recorder" "$work/app/bin/app.exe"
printf 'data\n' >"$work/app/data.txt"
target_windows="$(windows_path "$target")"
# The remembered destination's value name: ":" and "\" turned into "%".
value_name="$(printf '%s' "$target_windows" | tr ':\\/' '%%%')"
cat >"$work/script.txt" <<SCRIPT
Title=Actions test
Path=$target_windows
SavePath
Overwrite=1
Presetup=pre.exe presetup-argument
Delete=old*.txt
Shortcut=P,bin\\app.exe -go,$unique,Runs the app,The App
Setup=setup.exe setup-argument
SCRIPT
pack "$work/install.exe" "$work/script.txt" "$work/app"

VOK_RECORD_FILE="$(windows_path "$work/record.txt")"
export VOK_RECORD_FILE
status=0
install "$work/install.exe" /s || status=$?
[ "$status" = 0 ] && ok "install: exit code 0" || bad "install: exit code $status"

# Presetup ran in the destination before the extraction, with the switch
# tail; Setup after it, with the same tail.
# Each program writes its command line and "end"; Setup is not waited for.
wait_for_lines "$work/record.txt" 4 || true
touch "$work/record.txt"
tr -d '\r' <"$work/record.txt" >"$work/record-lines.txt"
first="$(sed -n 1p "$work/record-lines.txt")"
case "$first" in
  *"|"*pre.exe*"presetup-argument /s") ok "Presetup started with its parameters and the switch tail" ;;
  *) bad "Presetup record: $first" ;;
esac
case "$first" in
  "$target_windows|"*) ok "Presetup ran in the destination" ;;
  *) bad "Presetup folder: $first" ;;
esac
setup_line="$(grep -n 'setup.exe' "$work/record-lines.txt" | head -n 1)"
case "$setup_line" in
  3:*"setup-argument /s") ok "Setup started after Presetup ended, with the switch tail" ;;
  *) bad "Setup record: $setup_line (record: $(cat "$work/record-lines.txt"))" ;;
esac

# Delete removed what matched before the extraction.
[ ! -e "$target/old1.txt" ] && [ ! -e "$target/old2.txt" ] && ok "Delete removed old*.txt" || bad "Delete left old files"
[ -f "$target/keep.txt" ] && [ -f "$target/data.txt" ] && ok "other files kept, archive extracted" ||
  bad "keep.txt or data.txt missing"

# The shortcut in the programs menu points to the installed program.
link="$programs/$unique/The App.lnk"
if [ -f "$link" ]; then
  ok "shortcut created in the programs menu"
  if python3 - "$link" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
texts = [b'bin\\app.exe', 'bin\\app.exe'.encode('utf-16-le'), b'-go', '-go'.encode('utf-16-le'),
         b'Runs the app', 'Runs the app'.encode('utf-16-le')]
sys.exit(0 if all(any(t in data for t in texts[i:i + 2]) for i in (0, 2, 4)) else 1)
PY
  then ok "shortcut holds the target, its arguments and the description"
  else bad "shortcut contents"
  fi
else
  bad "no shortcut at $link"
fi

# The destination is remembered under the script's Path.
if wine_run reg query 'HKCU\Software\Zelmik SFX' /v "$value_name" 2>/dev/null | tr -d '\r' |
  grep -F "REG_SZ" | grep -qF "$target_windows"; then
  ok "SavePath: the destination is remembered in the registry"
else
  bad "SavePath: no value $value_name"
  wine_run reg query 'HKCU\Software\Zelmik SFX' 2>/dev/null || true
fi

# TempMode: the files go to a fresh VokSFX folder in the temporary folder,
# Setup runs there and is waited for, then the folder is removed. A folder
# someone prepared under the old predictable name is neither used nor
# removed.
planted="$user_folder/Temp/VokSFX0"
rm -rf "$planted"
mkdir -p "$planted"
echo planted >"$planted/setup.exe"
cp "$recorder" "$work/temp-app/setup.exe"
printf 'TempMode\nSetup=setup.exe\n' >"$work/temp-script.txt"
pack "$work/temp.exe" "$work/temp-script.txt" "$work/temp-app"
VOK_RECORD_FILE="$(windows_path "$work/temp-record.txt")"
VOK_RECORD_DELAY=1000
export VOK_RECORD_FILE VOK_RECORD_DELAY
status=0
install "$work/temp.exe" /s || status=$?
[ "$status" = 0 ] && ok "TempMode install: exit code 0" || bad "TempMode install: exit code $status"
# Waited for: the record is complete when the installer has ended.
if [ -f "$work/temp-record.txt" ] && tail -n 1 "$work/temp-record.txt" | tr -d '\r' | grep -qx end; then
  ok "TempMode: Setup was waited for"
else
  bad "TempMode: Setup not waited for"
fi
touch "$work/temp-record.txt"
folder="$(sed -n 1p "$work/temp-record.txt" | tr -d '\r' | cut -d'|' -f1)"
case "$folder" in
  *\\VokSFX0) bad "TempMode: Setup ran in the prepared folder $folder" ;;
  *\\VokSFX[0-9a-f]*) ok "TempMode: Setup ran in $folder" ;;
  *) bad "TempMode: Setup ran in '$folder'" ;;
esac
unix_folder="$user_folder/Temp/$(basename "$(printf '%s' "$folder" | tr '\\' '/')")"
[ -n "$folder" ] && [ ! -e "$unix_folder" ] && ok "TempMode: the temporary folder was removed" ||
  bad "TempMode: $unix_folder still there"
[ "$(cat "$planted/setup.exe" 2>/dev/null)" = planted ] && ok "TempMode: the prepared folder was left alone" ||
  bad "TempMode: the prepared folder was changed"
rm -rf "$planted"
temp_folders() { ls -d "$user_folder/Temp/VokSFX"* 2>/dev/null | wc -l; }
temp_folders_before="$(temp_folders)"

# TempMode with a question answered No: the installer ends as cancelled
# (255) without extracting or starting Setup.
printf 'TempMode=Install the demo?@Vok question %s\nSetup=setup.exe\n' "$$" >"$work/ask-script.txt"
pack "$work/ask.exe" "$work/ask-script.txt" "$work/temp-app"
VOK_RECORD_FILE="$(windows_path "$work/ask-record.txt")"
export VOK_RECORD_FILE
cat >"$work/answer-no.sh" <<ANSWER
sh "$source/scripts/wine-run" "$work/ask.exe" &
installer=\$!
window=""
i=0
while [ -z "\$window" ] && [ \$i -lt 120 ]; do
  window="\$(xdotool search --onlyvisible --name "^Vok question $$\$" 2>/dev/null | head -n 1)"
  sleep 0.5
  i=\$((i + 1))
done
# No window manager: the key goes to the message box directly.
[ -n "\$window" ] && xdotool key --window "\$window" alt+n
status=0
wait \$installer || status=\$?
echo "\$status" >"$work/ask-status.txt"
ANSWER
timeout 120 xvfb-run -a sh "$work/answer-no.sh" >/dev/null 2>&1 || true
status="$(cat "$work/ask-status.txt" 2>/dev/null || echo none)"
[ "$status" = 255 ] && ok "TempMode question answered No: exit code 255" || bad "TempMode question: exit code $status"
[ ! -e "$work/ask-record.txt" ] && ok "TempMode question answered No: no Setup" || bad "Setup ran after No"
[ "$(temp_folders)" = "$temp_folders_before" ] && ok "TempMode question answered No: no folder left" ||
  bad "TempMode question answered No: a VokSFX folder was left"

[ "$failures" -eq 0 ]
