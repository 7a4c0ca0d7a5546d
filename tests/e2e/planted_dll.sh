#!/bin/sh
# A library planted next to the installer under the name of a system
# library it loads (riched20.dll, riched32.dll) is never loaded: the
# installer restricts the library search to the system folder. Wine is told
# to prefer such native libraries to its own, as Windows would; a plain
# LoadLibrary of the same name by a control program shows that the planted
# file would be picked up otherwise. Arguments: the win64 build folder, the
# source folder.
set -e
. "$2/tests/e2e/programs/gui_session.sh"
work="$build/e2e/planted_dll"
rm -rf "$work"
mkdir -p "$work/app" "$work/download" "$work/control" "$work/run"
printf 'hello\n' > "$work/app/hello.txt"

planted="$source/tests/e2e/programs/planted_library.c"
for name in riched20 riched32; do
  build_program "$planted" "$work/download/$name.dll" -shared
  cp "$work/download/$name.dll" "$work/control/$name.dll"
done
build_program "$source/tests/e2e/programs/load_library.c" "$work/control/load_library.exe"

destination="Z:$(echo "$work/installed" | sed 's|/|\\|g')"
printf 'Path=%s\r\nSilent=1\r\n' "$destination" > "$work/script.txt"
(cd "$work/app" && "$vok" sfx -q --stub "$build/vok-sfx.exe" --script "$work/script.txt" "$work/download/setup.exe" hello.txt)

# Wine's own libraries otherwise come first; the prefix is made by wine-run.
sh "$wine_run" "$work/control/load_library.exe" kernel32.dll
native_first() {
  WINEPREFIX="$VOK_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;riched20,riched32=n,b" \
    timeout 120 /usr/lib/wine/wine64 "$@"
}

# Programs start from a folder of their own, so that the planted files are
# found through the program's folder only, not the current one.
cd "$work/run"
native_first "$work/control/load_library.exe" riched20.dll || true
check "control: a plain LoadLibrary takes the planted riched20.dll" \
  "$(ls "$work/control" | grep -c '^riched20.dll.loaded$' || true)" 1

status=0
native_first "$work/download/setup.exe" || status=$?
check "silent installation" "$status" 0
check "installed file" "$(cat "$work/installed/hello.txt" 2>/dev/null || true)" hello
check "planted libraries loaded" "$(ls "$work/download" | grep -c '\.loaded$' || true)" 0

[ "$failures" -eq 0 ]
