#!/bin/sh
# The script actions' checks that need more than a plain Wine run: Delete
# with a wildcard in a drive root (a drive letter of this test's own mapped
# to a temporary folder), and the main window hidden while Presetup runs
# (a virtual display). Both are tests of the app_actions test program.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
work="$build/e2e/actions_root_and_window"
rm -rf "$work"
mkdir -p "$work/root"

# Make sure the prefix exists before its drive list is touched.
timeout 120 sh "$source/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
# That run's Wine server has no display; the windows below need a new one.
WINEPREFIX="$VOK_WINEPREFIX" wineserver -w 2>/dev/null || true

# The first free drive letter; ln fails when another run took it meanwhile.
drive=""
for letter in q r s t u v w x y; do
  if ln -s "$work/root" "$VOK_WINEPREFIX/dosdevices/$letter:" 2>/dev/null; then
    drive="$letter:"
    break
  fi
done
[ -n "$drive" ] || { echo "FAIL: no free drive letter"; exit 1; }
trap 'rm -f "$VOK_WINEPREFIX/dosdevices/$drive"' EXIT

status=0
VOK_ROOT_DRIVE="$drive" timeout 300 xvfb-run -a sh "$source/scripts/wine-run" "$build/app_actions_tests.exe" \
  --gtest_filter='DeleteMatching.WildcardStopsAtAFolderInADriveRoot:RunProgram.WaitsWithTheMainWindowHidden:Win32ScriptHost.TitleAndDestinationBox' \
  >"$work/output.txt" 2>&1 || status=$?
cat "$work/output.txt"
if [ "$status" != 0 ]; then
  echo "FAIL: the test program ended with $status"
  exit 1
fi
if grep -q 'SKIPPED' "$work/output.txt"; then
  echo "FAIL: a test was skipped"
  exit 1
fi
echo "ok: root guard and hidden window"
