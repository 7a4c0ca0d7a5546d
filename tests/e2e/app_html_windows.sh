#!/bin/sh
# The Windows tests of the dialog localisation, the HTML pane and its site
# need windows, which Wine creates only on an X display: they run here once
# more under a virtual one, where none of them may be skipped. Arguments:
# the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
log="$build/e2e/app_html_windows.log"
mkdir -p "$(dirname "$log")"
status=0
timeout 300 xvfb-run -a sh "$source/scripts/wine-run" "$build/app_html_tests.exe" > "$log" 2>&1 || status=$?
tr -d '\r' < "$log" | grep -E '^\[ +(OK|FAILED|SKIPPED|PASSED) +\]|Failure|Expected|Actual|Which is' || true
[ "$status" -eq 0 ] || { echo "FAIL: the tests ended with $status"; exit 1; }
if tr -d '\r' < "$log" | grep -q '^\[  SKIPPED \]'; then
  echo "FAIL: tests skipped on a display"
  exit 1
fi
tr -d '\r' < "$log" | grep -q '^\[  PASSED  \]'
