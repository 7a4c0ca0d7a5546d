#!/bin/sh
# Builds the hostile archives of bench/hostile/make_hostile_archives.cpp with
# the native build's libraries and measures `vok` on each (peak memory, CPU
# time, bytes written, exit code). Run after building `vok` in BUILD/native.
#   sh bench/hostile/measure.sh [BUILD]
set -u
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$build/native" && pwd)
work=$native/hostile
mkdir -p "$work"
c++ -std=c++17 -O2 -fno-rtti -I"$root/src" -I"$root/tests" "$root/bench/hostile/make_hostile_archives.cpp" \
  "$native/libvokpack.a" "$native/libvokcore.a" -o "$work/make_hostile_archives" || exit 1
"$work/make_hostile_archives" "$work" || exit 1
measure() {
  label=$1
  shift
  rm -rf "$work/out"
  /usr/bin/time -v "$@" >"$work/stdout" 2>"$work/time" </dev/null
  code=$(sed -n 's/.*Exit status: //p' "$work/time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  user=$(sed -n 's/.*User time (seconds): //p' "$work/time")
  sys=$(sed -n 's/.*System time (seconds): //p' "$work/time")
  written=$(find "$work/out" -type f -printf '%s\n' 2>/dev/null | awk '{ total += $1 } END { print total + 0 }')
  echo "$label: exit $code, peak ${rss} KiB, CPU ${user} s user + ${sys} s system, written ${written:-0} bytes"
}
vok=$native/vok
measure "filter output, vok x" "$vok" x -y -o "$work/out" "$work/filter-output.vok"
measure "filter queue, vok t" "$vok" t "$work/filter-queue.vok"
measure "filter loops, vok t" "$vok" t "$work/filter-loops.vok"
measure "2 GB comment, vok l" "$vok" l "$work/comment.vok"
measure "sub-block CRC, vok x" "$vok" x -y -o "$work/out" "$work/sub-block-crc.vok"
measure "sub-block CRC, vok t" "$vok" t "$work/sub-block-crc.vok"
measure "stuck region, 32 MB, vok t" "$vok" t "$work/filter-stuck-32.vok"
measure "stuck region, 128 MB, vok t" "$vok" t "$work/filter-stuck-128.vok"
