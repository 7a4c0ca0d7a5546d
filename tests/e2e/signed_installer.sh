#!/bin/sh
# An installer made by `vok sfx` and signed afterwards with osslsigncode
# (a test certificate made here) still finds its archive: the signature
# goes after the archive, and the marker scan and the block walk stop
# before it. vok l, t and x read the signed file, and the stub under Wine
# installs from it.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
vok="$(dirname "$build")/native/vok"
work="$build/e2e/signed_installer"
: "${VOK_WINEPREFIX:=$build/wineprefix}"
export VOK_WINEPREFIX
for tool in osslsigncode openssl; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"
    exit 1
  fi
done
rm -rf "$work"
mkdir -p "$work/app/bin" "$work/app/empty"
seq 1 5000 > "$work/app/numbers.txt"
head -c 30000 /dev/urandom > "$work/app/bin/data.bin"
: > "$work/app/zero.txt"
printf 'Title=Signed installer\nText=e2e check of a signed installer\n' > "$work/script.txt"
(cd "$work" && "$vok" sfx -q --stub "$build/vok-sfx.exe" --script script.txt setup.exe app)

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vok-sfx test signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "vok-sfx e2e" \
  -in "$work/setup.exe" -out "$work/signed.exe" >/dev/null

failures=0
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: got $2, expected $3"
    failures=$((failures + 1))
  fi
}

# The signature is really there and covers the whole file.
status=0
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 || status=$?
check "osslsigncode verifies the signature" "$status" 0
size_setup=$(stat -c %s "$work/setup.exe")
size_signed=$(stat -c %s "$work/signed.exe")
check "the signed installer is larger" "$([ "$size_signed" -gt "$size_setup" ] && echo yes)" yes

status=0
"$vok" l "$work/signed.exe" >"$work/list.txt" || status=$?
check "vok l on the signed installer" "$status" 0
check "the listing shows the files" "$(grep -c 'numbers.txt\|data.bin\|zero.txt' "$work/list.txt")" 3
status=0
"$vok" t -q "$work/signed.exe" || status=$?
check "vok t on the signed installer" "$status" 0
status=0
"$vok" x -q -y -o "$work/out" "$work/signed.exe" || status=$?
check "vok x on the signed installer" "$status" 0
status=0
diff -r "$work/app" "$work/out/app" || status=$?
check "extracted tree equals the packed one" "$status" 0

# The stub installs from the signed file's archive: with /s and no error it
# shows no window (Wine still needs a display) and extracts every file, so
# it did reach the archive in front of the signature.
status=0
mkdir -p "$work/run"
(cd "$work/run" && timeout 120 xvfb-run -a sh "$source/scripts/wine-run" "$work/signed.exe" /s) >/dev/null 2>&1 ||
  status=$?
check "the signed installer runs under Wine" "$status" 0
status=0
diff -r "$work/app" "$work/run/app" || status=$?
check "the signed installer installed the packed tree" "$status" 0

[ "$failures" -eq 0 ]
