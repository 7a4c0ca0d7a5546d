# Shared by the end-to-end scripts that look at the installer's windows
# under Wine (sourced, not run). Arguments of the sourcing script: the win64
# build folder, the source folder. The script runs again under its own
# virtual X display.
if [ -z "$VOK_E2E_DISPLAY" ]; then
  VOK_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
build="$1"
source="$2"
vok="$(dirname "$build")/native/vok"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
wine_run="$source/scripts/wine-run"
failures=0

# build_program SOURCE.c OUTPUT [gcc options]: a small helper program.
build_program() {
  program_source="$1"
  program_output="$2"
  shift 2
  x86_64-w64-mingw32-gcc -O2 -o "$program_output" "$program_source" "$@"
}

# probe_window TITLE OUTPUT: waits for the window and writes its
# description (see programs/window_probe.c).
probe_window() {
  timeout 120 sh "$wine_run" "$probe" "$1" | tr -d '\r' > "$2"
}

# cancel_window TITLE: presses the window's Cancel button.
cancel_window() {
  timeout 120 sh "$wine_run" "$probe" "$1" cancel >/dev/null
}

# field FILE KEY N: the N-th word of the first line of FILE that starts
# with KEY.
field() {
  awk -v key="$2" -v n="$3" '$1 == key { print $n; exit }' "$1"
}

# control_field FILE ID N: the N-th word of the control line with that id.
control_field() {
  awk -v id="$2" -v n="$3" '$1 == "control" && $2 == id { print $n; exit }' "$1"
}

check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: got '$2', expected '$3'"
    failures=$((failures + 1))
  fi
}

check_true() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAIL: $1 ($2)"
    failures=$((failures + 1))
  fi
}

# build_probe FOLDER: the window probe, in $probe.
build_probe() {
  probe="$1/window_probe.exe"
  build_program "$source/tests/e2e/programs/window_probe.c" "$probe"
}
