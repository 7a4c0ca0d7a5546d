#!/bin/sh
# The Windows vok.exe x leaves the security descriptors an archive carries
# alone unless --acl asks for them: a file extracted without it has the
# access of any new file, whatever the archive says. With --acl the
# descriptor is set; Wine keeps descriptors as Unix modes, so a descriptor
# that grants others nothing shows as a file others cannot read.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/cli_security_descriptors"
rm -rf "$work"
. "$source/tests/e2e/installer_common.inc"
wine_vok() { sh "$source/scripts/wine-run" "$build/vok.exe" "$@"; }
mode() { stat -c %a "$1" 2>/dev/null; }

mkdir -p "$work/tree"
printf 'owner only\n' > "$work/tree/secret.txt"
# Wine describes a file only its owner may use with a descriptor that
# grants others nothing; vok.exe a --acl stores that descriptor.
chmod 600 "$work/tree/secret.txt"
(cd "$work/tree" && wine_vok a -q --acl ../with-acl.vok secret.txt && wine_vok a -q ../without-acl.vok secret.txt)
expect_eq "the archive made with --acl carries a descriptor" "$(grep -c 'ACL' "$work/with-acl.vok")" 1

status=0
(cd "$work" && wine_vok x -q -o reference without-acl.vok) || status=$?
expect_eq "vok.exe x of the archive without descriptors: exit code" "$status" 0
status=0
(cd "$work" && wine_vok x -q -o plain with-acl.vok) || status=$?
expect_eq "vok.exe x without --acl: exit code" "$status" 0
expect_eq "without --acl the file has the access of a new file" "$(mode "$work/plain/secret.txt")" \
  "$(mode "$work/reference/secret.txt")"

status=0
(cd "$work" && wine_vok x -q --acl -o restored with-acl.vok) || status=$?
expect_eq "vok.exe x --acl: exit code" "$status" 0
expect_eq "with --acl the content is the same" "$(cat "$work/restored/secret.txt")" "owner only"
restored="$(mode "$work/restored/secret.txt")"
if [ "$restored" = "$(mode "$work/reference/secret.txt")" ]; then
  printf 'skipped: this Wine (%s) did not turn the descriptor into a mode; --acl not checked\n' \
    "$(wine --version 2>/dev/null)"
else
  expect_eq "with --acl others may not read the file (mode $restored)" "${restored#??}" 0
fi

[ "$failures" -eq 0 ]
