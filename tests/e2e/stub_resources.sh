#!/bin/sh
# The resources of both stub variants, in the x86_64 and the i686 build.
# Arguments: the win64 build folder, the source folder.
build64="$1"
build32="$(dirname "$1")/win32"
status=0
for build in "$build64" "$build32"; do
  python3 "$2/tests/e2e/stub_resources.py" "$build/vok-sfx.exe" "$2" asInvoker || status=1
  python3 "$2/tests/e2e/stub_resources.py" "$build/vok-sfx-admin.exe" "$2" requireAdministrator || status=1
done
exit $status
