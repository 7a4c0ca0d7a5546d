#!/bin/sh
# Installs what `make install` ships into PREFIX (DESTDIR already in front):
# the stripped tool in bin, the two x86_64 stubs in lib/vok where `vok sfx`
# looks for them by default (the i686 ones in lib/vok/i686, for --stub), and
# the manual page vok(1).
# Arguments: the build folder, the installation prefix.
set -e
build="$1"
prefix="$2"
install -d "$prefix/bin" "$prefix/lib/vok/i686" "$prefix/share/man/man1"
install -m 755 -s "$build/native/vok" "$prefix/bin/vok"
install -m 644 "$build/win64/vok-sfx.exe" "$build/win64/vok-sfx-admin.exe" "$prefix/lib/vok/"
install -m 644 "$build/win32/vok-sfx.exe" "$build/win32/vok-sfx-admin.exe" "$prefix/lib/vok/i686/"
install -m 644 "$build/native/vok.1" "$prefix/share/man/man1/vok.1"
echo "installed vok, its stubs and vok(1) under $prefix"
