#!/bin/sh
# The main window of the x86_64 stub under Wine, driven with xdotool: Install
# extracts and the window closes with 0; Cancel before the installation
# extracts nothing and ends with 255 (user break); Cancel during the
# extraction stops it before the last file with 255; a destination that
# cannot be entered gives the "not accessible" box and 1.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/installer_window"
rm -rf "$work"
mkdir -p "$work/app/docs" "$work/many"
. "$source/tests/e2e/installer_common.inc"

printf 'hello\r\n' >"$work/app/hello.txt"
head -c 200000 /dev/urandom >"$work/app/docs/random.bin"
printf 'Title=Window test\nText=Press Install\nPath=%s\n' "$(windows_path "$work/installed")" >"$work/script.txt"
pack "$work/setup.exe" "$work/script.txt" "$work/app"

# Many files behind a large first one: a Cancel queued behind Install
# stops the run before the last of them. The window takes the click only
# once it has drained the messages before it (about 120 small files in on
# a quiet machine), so the files are many enough that a loaded machine,
# where the click comes later, still stops before the end.
small_files=2000
head -c 20000000 /dev/urandom >"$work/many/a-large.bin"
for i in $(seq 1 $small_files); do echo "$i" >"$work/many/file$i.txt"; done
printf 'Title=Cancel test\nPath=%s\n' "$(windows_path "$work/cancelled")" >"$work/cancel.txt"
pack "$work/cancel.exe" "$work/cancel.txt" "$work/many"

printf 'Title=Bad folder\nPath=Q:\\no\\such\\drive\n' >"$work/bad.txt"
pack "$work/bad.exe" "$work/bad.txt" "$work/app"

start_display

# Install pressed by the user.
launch "$work" "$work/setup.exe"
window=$(find_window "Window test")
if [ -n "$window" ]; then
  click_install "$window"
  expect_eq "Install: exit code" "$(finish)" 0
  if same_tree "$work/app" "$work/installed"; then ok "Install: files identical"; else bad "Install: files differ"; fi
else
  bad "Install: no window"
  finish >/dev/null
fi

# Cancel before the installation.
rm -rf "$work/installed"
launch "$work" "$work/setup.exe"
window=$(find_window "Window test")
if [ -n "$window" ]; then
  click_cancel "$window"
  expect_eq "Cancel before Install: exit code" "$(finish)" 255
  if [ -e "$work/installed" ]; then bad "Cancel before Install: the destination was created"; else ok "Cancel before Install: nothing extracted"; fi
else
  bad "Cancel before Install: no window"
  finish >/dev/null
fi

# Cancel during the extraction.
launch "$work" "$work/cancel.exe"
window=$(find_window "Cancel test")
if [ -n "$window" ]; then
  click_install "$window"
  click_cancel "$window"
  expect_eq "Cancel during the extraction: exit code" "$(finish)" 255
  extracted=$(find "$work/cancelled" -name 'file*.txt' 2>/dev/null | wc -l)
  if [ "$extracted" -lt "$small_files" ]; then ok "Cancel during the extraction: stopped ($extracted small files)"; else bad "Cancel during the extraction: every file extracted"; fi
  # A file cut short by the stop is deleted; one that was finished stays whole.
  large="$work/cancelled/a-large.bin"
  if [ ! -e "$large" ] || [ "$(stat -c %s "$large")" = 20000000 ]; then
    ok "Cancel during the extraction: no partial file"
  else
    bad "Cancel during the extraction: a partial file stayed"
  fi
else
  bad "Cancel during the extraction: no window"
  finish >/dev/null
fi

# A destination on a drive that does not exist.
launch "$work" "$work/bad.exe"
window=$(find_window "Bad folder")
if [ -n "$window" ]; then
  click_install "$window"
  box=$(find_window "Error")
  if [ -n "$box" ]; then ok "bad folder: the error box"; press "$box" Return; else bad "bad folder: no error box"; fi
  expect_eq "bad folder: exit code" "$(finish)" 1
else
  bad "bad folder: no window"
  finish >/dev/null
fi

[ "$failures" -eq 0 ]
