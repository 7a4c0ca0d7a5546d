#!/bin/sh
# Installers made by `vok sfx` with each packing option that matters
# (levels, methods, filters, solid, volumes, encrypted data and headers)
# install under Wine with /s into the current folder, and the installed
# tree equals the packed one. An encrypted installer asks for its password
# in its dialog, which this script answers.
# Arguments: the win64 build folder, the source folder.
set -e
build="$1"
source="$2"
work="$build/e2e/packer_installs"
rm -rf "$work"
mkdir -p "$work/app/bin" "$work/app/docs/deep/deeper" "$work/app/empty/inner"
. "$source/tests/e2e/installer_common.inc"

# Text, a program-like binary (x86 call and jump opcodes every few bytes
# among random ones), incompressible data, a zero-byte file, an empty
# folder, a deep path and a name outside the OEM code page.
seq 1 40000 >"$work/app/numbers.txt"
python3 - "$work/app/bin/tool.exe" <<'PY'
import random, sys
random.seed(7)
out = bytearray(b'MZ' + bytes(62))
while len(out) < 200000:
    out += bytes([0xE8]) + random.getrandbits(16).to_bytes(2, 'little') + bytes(2)
    out += bytes(random.choice([0x55, 0x8B, 0x89, 0x48, 0xC3]) for _ in range(random.randint(1, 6)))
open(sys.argv[1], 'wb').write(out)
PY
head -c 150000 /dev/urandom >"$work/app/docs/random.bin"
: >"$work/app/docs/empty.txt"
printf 'deep\n' >"$work/app/docs/deep/deeper/note.txt"
printf 'unicode\n' >"$work/app/docs/gr$(printf '\303\274\303\237')e-$(printf '\346\227\245\346\234\254').txt"

touch -d '2024-02-29 13:37:59.1234567' "$work/app/bin/tool.exe"
stamp="$(stat -c %y "$work/app/bin/tool.exe")"
# A read-only file: its data and time arrive before the bit does.
printf 'locked\n' >"$work/app/docs/locked.txt"
touch -d '2023-07-01 08:09:10.5' "$work/app/docs/locked.txt"
chmod a-w "$work/app/docs/locked.txt"
locked_stamp="$(stat -c %y "$work/app/docs/locked.txt")"

start_display

# install NAME PASSWORD OPTIONS...: packs with the options, installs with /s
# into a fresh folder (answering the password dialog when PASSWORD is set)
# and compares the trees.
install() {
  name="$1"
  password="$2"
  shift 2
  mkdir -p "$work/$name/target"
  (cd "$work/app" && "$vok" sfx -q "$@" --stub "$build/vok-sfx.exe" "$work/$name/setup.exe" .)
  program="$work/$name/setup.exe"
  [ -f "$program" ] || program="$work/$name/setup.part1.exe"
  launch "$work/$name/target" "$program" /s
  if [ -n "$password" ]; then
    # The dialog may come once for the data and again after a volume change.
    # A dialog answered stays on the screen until the installer gets to the
    # Return: it is not answered twice, or the second answer would go to a
    # window that is gone by then. The exit code and the tree below tell
    # whether the answers arrived.
    answered=""
    for _ in 1 2; do
      window=$(find_window "Enter password" "$answered")
      [ -n "$window" ] || break
      xdotool type --window "$window" "$password" 2>/dev/null || true
      press "$window" Return 2>/dev/null || true
      answered="$answered $window"
    done
  fi
  code=$(finish)
  expect_eq "$name: exit code" "$code" 0
  [ "$code" = 0 ] || show_wine_errors
  if same_tree "$work/app" "$work/$name/target"; then ok "$name: installed tree equals the packed one"; else
    bad "$name: installed tree differs"
    diff -r "$work/app" "$work/$name/target" | head -5
  fi
  # Modification times come back to the 100 ns.
  expect_eq "$name: time of tool.exe" "$(stat -c %y "$work/$name/target/bin/tool.exe" 2>&1)" "$stamp"
  locked="$work/$name/target/docs/locked.txt"
  expect_eq "$name: time of read-only locked.txt" "$(stat -c %y "$locked" 2>&1)" "$locked_stamp"
  expect_eq "$name: locked.txt writable" "$(stat -c %A "$locked" 2>&1 | tr -cd w)" ""
}

install default ""
install stored "" -m0
install fastest "" -m1
install best "" -m5
install solid "" -s
install ppmd "" --method ppmd
install lz-x86 "" --method lz --filters x86
install delta "" --filters delta -m4
install volumes "" -v 256k
install old-volume-names "" -m1 -v 240k --old-volume-names
install solid-ppmd-volumes "" -s --method ppmd -v 230k
install encrypted secret -psecret
install everything secret -s -m5 --filters auto -psecret --encrypt-headers -v 256k

[ "$failures" -eq 0 ]
