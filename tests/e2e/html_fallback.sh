#!/bin/sh
# Wine has no HTML engine here (mshtml is switched off), so the installer's
# text pane shows the script's text as plain text: an HTML text without its
# tags and entities, with paragraphs as blank lines; a plain text after the
# round trip through HTML. A screenshot of each window is kept in the work
# folder. Arguments: the win64 build folder, the source folder.
set -e
. "$2/tests/e2e/programs/gui_session.sh"
work="$build/e2e/html_fallback"
rm -rf "$work"
mkdir -p "$work/app"
build_probe "$work"
printf 'hello\n' > "$work/app/hello.txt"

printf 'Title=HTML text\r\nText\r\n{\r\n<p>Welcome to <b>Vok</b> setup</p>\r\n<p>Fish &amp; chips</p>\r\n}\r\n' > "$work/html.txt"
printf 'Title=Plain text\r\nText=Two  spaces & more\r\n' > "$work/plain.txt"
"$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$work/html.txt" "$work/html.exe" "$work/app"
"$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$work/plain.txt" "$work/plain.exe" "$work/app"

# show NAME TITLE: starts the installer, describes its window (NAME.window)
# and keeps a screenshot (NAME.png), then cancels it.
show() {
  cd "$work"
  sh "$wine_run" "$work/$1.exe" > /dev/null 2>&1 &
  installer=$!
  probe_window "$2" "$work/$1.window" || true
  import -window root "$work/$1.png" 2>/dev/null || true
  cancel_window "$2" || true
  wait $installer || true
  cat "$work/$1.window"
}

# pane FILE: the text of the text pane (control 103) as the probe wrote it.
pane() {
  sed -n 's/^control 103 [^"]*visible "\(.*\)"$/\1/p' "$1"
}

show html "HTML text"
show plain "Plain text"
# Each line break of the block is a space in HTML; each paragraph ends with
# an empty line; the entity goes and the two spaces around it become one.
check "HTML text as plain text" "$(pane "$work/html.window")" \
  'Welcome to Vok setup\r\n\r\n Fish chips\r\n\r\n '
# The second space becomes "&nbsp;" in HTML, which the plain text drops.
check "plain text after the round trip" "$(pane "$work/plain.window")" 'Two spaces & more'
# No browser window stands over the pane: only the dialog's own controls.
check "no HTML view window" "$(grep -c '^control 0 ' "$work/html.window" || true)" 0

[ "$failures" -eq 0 ]
