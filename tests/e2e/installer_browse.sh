#!/bin/sh
# The Browse button of the x86_64 stub's main window under Wine, driven with
# xdotool: it opens the shell's folder browser with the text "Select
# destination folder"; Escape there leaves the destination as the script's
# Path gave it, and Install extracts there; a folder chosen in the browser's
# tree with the keyboard and confirmed with OK becomes the destination, and
# Install extracts into it. A screenshot of the folder browser is kept in the
# work folder (folder-browser.png as it opens, folder-chosen.png with the
# folder selected).
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/installer_browse"
rm -rf "$work"
mkdir -p "$work/app/docs" "$work/chosen"
. "$source/tests/e2e/installer_common.inc"

printf 'hello\r\n' >"$work/app/hello.txt"
head -c 100000 /dev/urandom >"$work/app/docs/random.bin"
printf 'Title=Browse test\nPath=%s\n' "$(windows_path "$work/installed")" >"$work/script.txt"
pack "$work/setup.exe" "$work/script.txt" "$work/app"

x86_64-w64-mingw32-gcc -O2 -o "$work/dialog_wait.exe" "$source/tests/e2e/programs/dialog_wait.c"

browser="Browse for Folder"
destination_id=101

# The Browse button's centre, 32 by 73 dialog units from the corner.
click_browse() { click_from_corner "$1" 32 73; }

# wait_for SECONDS TITLE STATE...: waits until the window shows the state
# (see programs/dialog_wait.c); prints what it saw instead when it did not.
wait_for() {
  status=0
  (cd "$work" && timeout $(($1 + 60)) sh "$source/scripts/wine-run" "$work/dialog_wait.exe" "$@") \
    >"$work/wait.out" 2>/dev/null || status=$?
  tr -d '\r' <"$work/wait.out"
  return $status
}

# wait_gone WINDOW: waits up to 30 s until the window is no longer shown.
wait_gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$browser\$" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# choose_in_tree DIALOG NAME...: selects each folder in turn in the folder
# browser's tree by typing its name (the tree's type-ahead search selects
# the first item from the selection on that begins with it) and opens each
# but the last with Right. One watcher reports each selection as the tree
# makes it; a name not selected in time, its keys having reached the tree
# too far apart to count as one search, is typed once more.
choose_in_tree() {
  dialog="$1"
  shift
  rm -f "$work/steps"
  mkfifo "$work/steps"
  (cd "$work" && timeout 300 sh "$source/scripts/wine-run" "$work/dialog_wait.exe" 10 "$browser" selections "$@") \
    >"$work/steps" 2>/dev/null &
  watcher=$!
  exec 3<"$work/steps"
  left=$#
  for name in "$@"; do
    xdotool type --window "$dialog" "$name"
    answer=again
    while [ "${answer%% *}" = again ]; do
      IFS= read -r answer <&3 || answer="failed (no answer)"
      answer=$(printf '%s' "$answer" | tr -d '\r')
      if [ "${answer%% *}" = again ]; then xdotool type --window "$dialog" "$name"; fi
    done
    if [ "$answer" != ok ]; then
      printf "the tree's selection reads '%s', not '%s'\n" "${answer#failed }" "$name"
      break
    fi
    left=$((left - 1))
    [ "$left" -eq 0 ] || xdotool key --window "$dialog" Right
  done
  exec 3<&-
  wait "$watcher" || true
  [ "$left" -eq 0 ]
}

# open_browser MAIN: presses Browse and prints the id of the folder
# browser once its tree shows the desktop, selected.
open_browser() {
  click_browse "$1"
  dialog=$(find_window "$browser")
  [ -n "$dialog" ] || return 0
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  wait_for 60 "$browser" selections Desktop >/dev/null || true
  echo "$dialog"
}

# expect_destination LABEL FOLDER: the main window's destination field comes
# to read FOLDER (as Wine programs see it) within 30 s.
expect_destination() {
  if seen=$(wait_for 30 "Browse test" control $destination_id "$(windows_path "$2")"); then
    ok "$1"
  else
    bad "$1: the destination reads '$seen'"
  fi
}

start_display

# Browse, then Escape: the destination stays the script's Path.
launch "$work" "$work/setup.exe"
window=$(find_window "Browse test")
if [ -n "$window" ]; then
  dialog=$(open_browser "$window")
  if [ -n "$dialog" ]; then
    ok "Escape: the folder browser"
    import -window root "$work/folder-browser.png" 2>/dev/null || true
    if wait_for 30 "$browser" shows "Select destination folder" >/dev/null; then
      ok "Escape: the browser's text"
    else
      bad "Escape: the browser's text is not shown"
    fi
    # A selection in the tree, dropped with the browser.
    choose_in_tree "$dialog" / || bad "Escape: the root folder not selected"
    press "$dialog" Escape
    if wait_gone "$dialog"; then ok "Escape: the browser closed"; else bad "Escape: the browser stayed"; fi
    expect_destination "Escape: the destination unchanged" "$work/installed"
  else
    bad "Escape: no folder browser"
  fi
  click_install "$window"
  expect_eq "Escape: exit code" "$(finish)" 0
  if same_tree "$work/app" "$work/installed"; then ok "Escape: files in Path"; else bad "Escape: files not in Path"; fi
else
  bad "Escape: no window"
  finish >/dev/null
fi

# Browse, choose a folder in the tree, OK: the destination is that folder.
rm -rf "$work/installed"
launch "$work" "$work/setup.exe"
window=$(find_window "Browse test")
if [ -n "$window" ]; then
  dialog=$(open_browser "$window")
  if [ -n "$dialog" ]; then
    # From the file system's root folder down to the chosen folder.
    selected=yes
    # One argument per folder of the path.
    choose_in_tree "$dialog" / $(echo "$work/chosen" | tr / ' ') || selected=no
    expect_eq "OK: the chosen folder selected" "$selected" yes
    import -window root "$work/folder-chosen.png" 2>/dev/null || true
    # Return presses the browser's default button, OK.
    press "$dialog" Return
    if wait_gone "$dialog"; then ok "OK: the browser closed"; else bad "OK: the browser stayed"; fi
    expect_destination "OK: the destination is the chosen folder" "$work/chosen"
  else
    bad "OK: no folder browser"
  fi
  click_install "$window"
  expect_eq "OK: exit code" "$(finish)" 0
  if same_tree "$work/app" "$work/chosen"; then ok "OK: files in the chosen folder"; else bad "OK: files not in the chosen folder"; fi
  if [ -e "$work/installed" ]; then bad "OK: Path was created as well"; else ok "OK: nothing in Path"; fi
else
  bad "OK: no window"
  finish >/dev/null
fi

[ "$failures" -eq 0 ]
