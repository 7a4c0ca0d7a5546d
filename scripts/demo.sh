#!/bin/sh
# The demo: packs examples/demo/app into an installer with its script,
# lists it with the command-line tool and runs the stub under Wine.
set -e
build="${1:-build}"
out="$build/demo"
mkdir -p "$out"
echo "== Making $out/demo-setup.exe from examples/demo"
"$build/native/vok" sfx -q --stub "$build/win64/vok-sfx.exe" --script examples/demo/setup.txt \
  "$build/demo-setup.exe" examples/demo/app
echo
echo "== vok l $build/demo-setup.exe"
"$build/native/vok" l "$build/demo-setup.exe"
echo
echo "== Running the installer stub under Wine"
status=0
VOK_WINEPREFIX="$(pwd)/$build/win64/wineprefix" timeout 120 sh scripts/wine-run "$build/demo-setup.exe" /s || status=$?
echo "exit code: $status"
