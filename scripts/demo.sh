#!/bin/sh
# The demo: packs examples/demo into build/demo-setup.exe and runs it under
# Wine twice. First silently (/s) in a temporary folder: it prints what was
# installed, the Setup program's note, the desktop shortcut and the exit
# code. Then with its window on a virtual display, into a folder where the
# user's own settings.ini already exists: xdotool accepts the license, presses
# Install, and while the installer asks whether to replace settings.ini the
# screen is saved as build/demo-window.png (the question moved aside; the
# window before Install is build/demo-text.png); the answer No keeps the
# user's file.
set -e
build="$(cd "${1:-build}" && pwd)"
top="$(pwd)"
vok="$build/native/vok"
# A prefix of the demo's own: Wine draws the window frames itself there
# (there is no window manager on the virtual display).
VOK_WINEPREFIX="$build/demo/wineprefix"
export VOK_WINEPREFIX
wine_run() { timeout 120 sh "$top/scripts/wine-run" "$@"; }
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Making build/demo-setup.exe from examples/demo"
(cd examples/demo/app && "$vok" sfx -q --stub "$build/win64/vok-sfx.exe" --script ../setup.txt \
  "$build/demo-setup.exe" .)
"$vok" l "$build/demo-setup.exe"

# The virtual display, on a number the X server picks.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
mkdir -p "$VOK_WINEPREFIX"
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
# Wine links the desktop to the home folder; the demo's shortcut stays in
# the prefix instead.
for desktop in "$VOK_WINEPREFIX"/drive_c/users/*/Desktop; do
  if [ -L "$desktop" ]; then
    rm "$desktop"
    mkdir "$desktop"
  fi
done

# wait_for FILE: up to 15 s (Setup runs on after the installer has ended).
wait_for() {
  for _ in $(seq 150); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# find_window TITLE: waits up to 30 s for a visible window of that title.
find_window() {
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --window "$1" "$2"
}

echo
echo "== demo-setup.exe /s, started in a temporary folder"
mkdir -p "$work/silent"
status=0
(cd "$work/silent" && wine_run "$build/demo-setup.exe" /s >/dev/null 2>&1) || status=$?
echo "exit code: $status"
echo "installed:"
(cd "$work/silent" && find "Vok Demo" | sort | sed 's/^/  /')
if wait_for "$work/silent/Vok Demo/setup-log.txt"; then
  printf 'Setup program: %s\n' "$(tr -d '\r' <"$work/silent/Vok Demo/setup-log.txt")"
else
  echo "Setup program: no note"
fi
shortcut=$(find "$VOK_WINEPREFIX"/drive_c/users/*/Desktop -name 'readme.txt.lnk' 2>/dev/null | head -1)
if [ -n "$shortcut" ]; then
  echo "desktop shortcut: ${shortcut#"$VOK_WINEPREFIX/"}"
else
  echo "desktop shortcut: none"
fi

echo
echo "== demo-setup.exe with its window"
mkdir -p "$work/window/Vok Demo"
printf 'language=de\r\n' >"$work/window/Vok Demo/settings.ini"
(
  cd "$work/window"
  status=0
  wine_run "$build/demo-setup.exe" >/dev/null 2>&1 || status=$?
  echo "$status" >"$work/window.rc"
) &
installer_pid=$!
license=$(find_window "Vok Demo license")
if [ -n "$license" ]; then
  sleep 0.5
  import -window root "$build/demo-license.png"
  echo "screenshot of the license: $build/demo-license.png"
  press "$license" Return && echo "license accepted"
fi
window=$(find_window "Vok Demo 1.0")
if [ -n "$window" ]; then
  sleep 0.5
  import -window root "$build/demo-text.png"
  echo "screenshot before Install (the script's text): build/demo-text.png"
  press "$window" Return
  echo "Install pressed"
fi
question=$(find_window "Confirm file replace")
if [ -n "$question" ]; then
  xdotool windowmove --sync "$question" 20 40 2>/dev/null || true
  sleep 0.5
  import -window root "$build/demo-window.png"
  echo "screenshot: build/demo-window.png"
  press "$question" alt+n
  echo "settings.ini exists: No, keep it"
fi
wait "$installer_pid"
echo "exit code: $(cat "$work/window.rc" 2>/dev/null || echo none)"
printf 'settings.ini now: %s\n' "$(tr -d '\r' <"$work/window/Vok Demo/settings.ini")"
