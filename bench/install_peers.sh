#!/bin/sh
# Installs what the benchmark alone needs (the peer libraries it compares
# against and the corpus tools), only when one is missing. `make test` does
# not need any of these beyond what scripts/install-deps.sh installs.
set -e
need=""
pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
for p in cmake ninja-build g++ libgtest-dev zlib1g-dev libdeflate-dev libssl-dev python3 python3-ppmd 7zip \
         wine64 mingw-w64; do
  pkg "$p" || need="$need $p"
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$need (run as root to install them)" >&2
  exit 1
fi
echo "installing:$need"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq $need >/dev/null
