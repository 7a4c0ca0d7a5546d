#!/bin/sh
# What `make install` ships, installed into a staging folder as a package
# would (DESTDIR): a stripped vok that finds its stubs without --stub, both
# stubs, and a manual page `man -l` shows.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/make_install"
rm -rf "$work"
mkdir -p "$work/app"
. "$source/tests/e2e/installer_common.inc"
root="$(dirname "$build")"
dest="$work/stage"

sh "$source/scripts/install.sh" "$root" "$dest/usr" >/dev/null || bad "install.sh failed"
tool="$dest/usr/bin/vok"
if [ -x "$tool" ] && ! readelf -S "$tool" | grep -q '\.symtab\|\.debug_info'; then ok "vok installed stripped"; else
  bad "vok missing or not stripped"; fi
for stub in vok-sfx.exe vok-sfx-admin.exe i686/vok-sfx.exe i686/vok-sfx-admin.exe; do
  if [ -f "$dest/usr/lib/vok/$stub" ]; then ok "lib/vok/$stub installed"; else bad "lib/vok/$stub missing"; fi
done

page="$(MANWIDTH=80 man -l "$dest/usr/share/man/man1/vok.1" 2>&1)"
for part in "VOK(1)" "vok sfx [options] OUTPUT.exe PATH..." "--version-info KEY=VALUE" "-pPASS, --password=PASS" \
            "EXIT STATUS"; do
  case "$page" in
    *"$part"*) ok "man -l shows '$part'" ;;
    *) bad "the manual page lacks '$part'" ;;
  esac
done

# The installed tool makes an installer with the installed stub, found by
# itself; --admin picks the other one.
printf 'installed\n' >"$work/app/a.txt"
unset VOK_SFX_STUB VOK_SFX_ADMIN_STUB
for variant in plain admin; do
  option=""
  stub="$dest/usr/lib/vok/vok-sfx.exe"
  if [ "$variant" = admin ]; then
    option="--admin"
    stub="$dest/usr/lib/vok/vok-sfx-admin.exe"
  fi
  status=0
  (cd "$work/app" && "$tool" sfx -q $option "$work/$variant.exe" .) || status=$?
  expect_eq "$variant: installed vok sfx without --stub" "$status" 0
  size=$(stat -c %s "$stub")
  if cmp -s -n "$size" "$stub" "$work/$variant.exe"; then ok "$variant: the installer starts with the installed stub"; else
    bad "$variant: the installer does not start with the installed stub"; fi
  status=0
  "$tool" t -q "$work/$variant.exe" || status=$?
  expect_eq "$variant: vok t on it" "$status" 0
done
expect_eq "vok --version" "$("$tool" --version | cut -d' ' -f1)" vok

[ "$failures" -eq 0 ]
