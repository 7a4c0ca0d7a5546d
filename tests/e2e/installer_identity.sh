#!/bin/sh
# An installer with the product's icon and version resource: `vok sfx
# --icon --version-info` rewrites the resources of both stubs of both
# architectures; the result reads back with the .ico's images and the given
# strings and versions, installs under Wine, and still installs after
# osslsigncode has signed it.
# Arguments: the win64 build folder, the source folder.
set -u
build="$1"
source="$2"
work="$build/e2e/installer_identity"
rm -rf "$work"
mkdir -p "$work/app/docs"
. "$source/tests/e2e/installer_common.inc"
build32="$(dirname "$build")/win32"

seq 1 3000 >"$work/app/numbers.txt"
printf 'readme\r\n' >"$work/app/docs/readme.txt"
printf 'Title=Identity test\n' >"$work/script.txt"

# A test icon unlike the stub's: a 16-pixel bitmap image and a 32-pixel PNG.
python3 - "$work/product.ico" <<'PYTHON'
import struct, sys, zlib
def bitmap(size, bgra):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + bytes(bgra) * (size * size) + b"\0" * (4 * size)
def png(size, rgba):
    raw = b"".join(b"\0" + bytes(rgba) * size for _ in range(size))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
images = [(16, bitmap(16, (0, 0, 200, 255))), (32, png(32, (0, 160, 0, 255)))]
data = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, image in images:
    data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
open(sys.argv[1], "wb").write(data + b"".join(image for _, image in images))
PYTHON

company="Zelmik Software GmbH – Köln"
identity() {
  (cd "$work/app" && "$vok" sfx -q --stub "$1" --script "$work/script.txt" --icon "$work/product.ico" \
    --version-info "ProductName=Identity Test" --version-info ProductVersion=2.5.0.0 \
    --version-info FileVersion=2.5.1.7 --version-info "CompanyName=$company" \
    --version-info "LegalCopyright=(c) 2026 Zelmik" --version-info OriginalFilename=setup.exe "$2" .)
}
readback() {
  python3 "$source/tests/e2e/installer_identity.py" "$1" "$work/product.ico" 2.5.1.7 2.5.0.0 \
    "ProductName=Identity Test" ProductVersion=2.5.0.0 FileVersion=2.5.1.7 "CompanyName=$company" \
    "LegalCopyright=(c) 2026 Zelmik" OriginalFilename=setup.exe || failures=$((failures + 1))
}

for stub in "$build/vok-sfx.exe" "$build/vok-sfx-admin.exe" "$build32/vok-sfx.exe" "$build32/vok-sfx-admin.exe"; do
  name="$(basename "$(dirname "$stub")")-$(basename "$stub")"
  if identity "$stub" "$work/$name"; then readback "$work/$name"; else bad "$name: vok sfx failed"; fi
done
setup="$work/win64-vok-sfx.exe"
status=0
"$vok" t -q "$setup" || status=$?
expect_eq "vok t reads the archive behind the new resources" "$status" 0

# The installer runs: with /s and no error it shows no window and installs.
mkdir -p "$work/run"
status=0
(cd "$work/run" && timeout 120 xvfb-run -a sh "$source/scripts/wine-run" "$setup" /s) >/dev/null 2>&1 || status=$?
expect_eq "the installer with icon and version runs under Wine" "$status" 0
if same_tree "$work/app" "$work/run"; then ok "it installed every file"; else bad "installed files differ"; fi

# Signed afterwards with a key and certificate made here, it still installs.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vok-sfx identity test" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Identity Test" \
  -in "$setup" -out "$work/signed.exe" >/dev/null
status=0
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 || status=$?
expect_eq "osslsigncode verifies the signed installer" "$status" 0
mkdir -p "$work/signed-run"
status=0
(cd "$work/signed-run" && timeout 120 xvfb-run -a sh "$source/scripts/wine-run" "$work/signed.exe" /s) \
  >/dev/null 2>&1 || status=$?
expect_eq "the signed installer runs under Wine" "$status" 0
if same_tree "$work/app" "$work/signed-run"; then ok "the signed installer installed every file"; else
  bad "the signed installer's files differ"; fi

# A signed program cannot be a stub: its signature would not cover the change.
status=0
(cd "$work/app" && "$vok" sfx -q --stub "$work/signed.exe" --version-info ProductName=x "$work/resigned.exe" .) \
  2>"$work/resigned.err" || status=$?
expect_eq "a signed stub is refused" "$status" 2
if grep -q "signed" "$work/resigned.err" && [ ! -e "$work/resigned.exe" ]; then ok "with a message and no output"; else
  bad "signed stub: $(cat "$work/resigned.err")"; fi

[ "$failures" -eq 0 ]
