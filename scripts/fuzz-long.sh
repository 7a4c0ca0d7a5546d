#!/bin/sh
# Searches for new faults: runs every fuzzer (or the ones named) for a while
# with a random seed, keeping a growing corpus between runs.
#   scripts/fuzz-long.sh BUILD SECONDS [FUZZER ...]
# Crashing inputs land in BUILD/fuzz/findings/FUZZER; an input that ended the
# process without a crash report is kept there too when the harness left it.
# The limits are the resource rule's (src/common/resource_limits.h): an input
# that needs more than 512 MiB, or more than a few seconds, is a finding.
set -u
build=${1:?build folder}
seconds=${2:?seconds per fuzzer}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$build/fuzz" || exit 1
fuzzers=${*:-$(ls "$root"/tests/fuzz/*_fuzzer.cpp | xargs -n1 basename | sed 's/\.cpp$//')}
status=0
for name in $fuzzers; do
  corpus=corpus-long/$name
  findings=findings/$name
  mkdir -p "$corpus" "$findings"
  cp -n "$root"/tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null
  log=$findings/last-run.log
  rm -f /tmp/vok-archive-reader-fuzz-*.bin
  ./"$name" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=512 -malloc_limit_mb=512 -timeout=5 \
    -artifact_prefix="$findings"/ "$corpus" >"$log" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    echo "$name: clean, $(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2) inputs in the corpus"
  else
    status=1
    cp /tmp/vok-archive-reader-fuzz-*.bin "$findings"/ 2>/dev/null
    echo "$name: FAILED with exit code $rc; see $log and $findings"
  fi
done
exit $status
