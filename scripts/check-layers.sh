#!/bin/sh
# Checks that includes point down the layers only:
#   os < common < crypt < unpack < archive < extract, pack, pe < frontend < app, cli
# pe (program images: the installer's icon and version information) is
# built with the packer and sits beside it. A folder may include its own
# headers and those of lower layers; two folders of one layer (extract and
# pack, app and cli) do not include each other.
# src/res holds the stub's resources and counts as part of app.
# common/types.h (the integer types and buffer sizes every layer speaks in,
# with no code) sits under all of them, the OS layer included.
# Windows headers appear only in src/os/win32, src/app and src/res.
# Usage: check-layers.sh [SRC_DIR]; prints each offending include and exits 1.
src=${1:-$(dirname "$0")/../src}

rank() {
  case $1 in
    os) echo 0 ;;
    common) echo 1 ;;
    crypt) echo 2 ;;
    unpack) echo 3 ;;
    archive) echo 4 ;;
    extract | pack | pe) echo 5 ;;
    frontend) echo 6 ;;
    app | res | cli) echo 7 ;;
    *) echo unknown ;;
  esac
}

# res is the app layer's; one name for both keeps the same-layer test simple.
home() { if [ "$1" = res ]; then echo app; else echo "$1"; fi; }

problems=$(
  for file in $(cd "$src" && find . \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) | sed 's|^\./||' | sort); do
    folder=${file%%/*}
    from=$(rank "$folder")
    if [ "$from" = unknown ]; then
      echo "$file: folder $folder has no place in the layers"
      continue
    fi
    case $file in
      os/win32/* | app/* | res/*) ;;
      *)
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows|win[a-z0-9]*|shellapi|shlobj|shlwapi|ole2|objbase|oleidl|commctrl|commdlg|richedit|exdisp|aclapi)\.h>' \
          "$src/$file" | sed "s|^|$file:|;s|\$|  (a Windows header outside os/win32 and app)|"
        ;;
    esac
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$src/$file"); do
      target=${included%%/*}
      [ "$included" = common/types.h ] && continue
      [ "$(home "$target")" = "$(home "$folder")" ] && continue
      to=$(rank "$target")
      if [ "$to" = unknown ] || [ "$to" -ge "$from" ]; then echo "$file: includes $included, which is not below $folder"; fi
    done
  done
)

if [ -n "$problems" ]; then
  echo "$problems"
  exit 1
fi
