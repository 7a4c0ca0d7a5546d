#!/bin/sh
# The stub links no C or C++ run-time library: its import table may name
# Windows system DLLs only, in both the x86_64 and the i686 build. Each stub
# stays within 200 KiB.
# Arguments: the win64 build folder, the source folder.
set -e
build64="$1"
build32="$(dirname "$1")/win32"
allowed='^(KERNEL32|USER32|GDI32|COMCTL32|COMDLG32|SHELL32|OLE32|OLEAUT32|ADVAPI32|SHLWAPI)\.dll$'
status=0
check() {
  objdump_tool="$1"
  stub="$2"
  if [ ! -f "$stub" ]; then
    echo "missing: $stub"
    status=1
    return
  fi
  dlls=$("$objdump_tool" -p "$stub" | sed -n 's/^\s*DLL Name: //p')
  echo "$stub imports: $(echo $dlls)"
  [ -n "$dlls" ] || { echo "no imports found"; status=1; }
  for dll in $dlls; do
    if ! echo "$dll" | tr 'a-z' 'A-Z' | sed 's/\.DLL$/.dll/' | grep -Eq "$allowed"; then
      echo "not a Windows system DLL: $dll"
      status=1
    fi
  done
  # The entry point is ours, not a run-time library's start-up code.
  if "$objdump_tool" -p "$stub" | grep -Eiq 'msvcr|ucrt|api-ms-win-crt|libstdc|libgcc|winpthread'; then
    echo "run-time library referenced"
    status=1
  fi
}
# The reader takes the first archive marker in an installer, so the stub's
# own image must not contain one.
no_marker() {
  if python3 -c "import sys; sys.exit(b'Vok!\x1a\x07\x00' in open(sys.argv[1], 'rb').read())" "$1"; then
    echo "$1: no archive marker in the image"
  else
    echo "$1 contains the archive marker"
    status=1
  fi
}
largest=$((200 * 1024))
small() {
  size=$(stat -c %s "$1")
  if [ "$size" -le "$largest" ]; then
    echo "$1: $size bytes"
  else
    echo "$1: $size bytes, more than $largest"
    status=1
  fi
}
for program in vok-sfx.exe vok-sfx-admin.exe; do
  small "$build64/$program"
  small "$build32/$program"
  check x86_64-w64-mingw32-objdump "$build64/$program"
  check i686-w64-mingw32-objdump "$build32/$program"
  no_marker "$build64/$program"
  no_marker "$build32/$program"
done
exit $status
