#!/bin/sh
# Builds the benchmark corpus in the folder given (default build/bench/corpus):
#   binaries.tar  Windows DLLs that come with wine64 and mingw-w64
#   text.tar      man pages (unpacked), package documentation, C headers
#   mixed.tar     a tree holding some of both, interleaved
# and, for each, NAME.ppmd.7z: the same tar packed by 7zz with PPMd at the
# order and memory the benchmark uses for both decoders.
# The file choice is fixed (sorted names, size caps), so runs on the same
# machine compare the same bytes. Nothing is rebuilt when it is all there.
set -e
out=${1:-build/bench/corpus}
order=${VOK_BENCH_PPMD_ORDER:-6}
mem=${VOK_BENCH_PPMD_MB:-16}
target=$((4 * 1024 * 1024))   # bytes per corpus, about
mkdir -p "$out"
out=$(cd "$out" && pwd)
stamp="$out/.complete-o$order-m$mem"
[ -f "$stamp" ] && exit 0

work="$out/tree"
rm -rf "$work" && mkdir -p "$work/binaries" "$work/text" "$work/mixed/bin" "$work/mixed/doc"

# Copies files named on standard input into $1 (flattened names) until about
# $2 bytes are there; files larger than $3 are passed over.
take() {
  dest=$1 limit=$2 cap=$3 total=0
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    size=$(stat -c %s "$f")
    [ "$size" -gt 0 ] && [ "$size" -le "$cap" ] || continue
    name=$(echo "$f" | sed 's|^/||; s|/|_|g')
    case "$f" in
      *.gz) gzip -dc "$f" > "$dest/${name%.gz}" 2>/dev/null || continue
            size=$(stat -c %s "$dest/${name%.gz}") ;;
      *) cp "$f" "$dest/$name" ;;
    esac
    total=$((total + size))
    [ "$total" -ge "$limit" ] && break
  done
  return 0
}

wine=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
mingw_dlls() {
  find /usr/x86_64-w64-mingw32 /usr/lib/gcc/x86_64-w64-mingw32 -name '*.dll' 2>/dev/null | sort
}
wine_dlls() { find "$wine" -maxdepth 1 \( -name '*.dll' -o -name '*.exe' \) 2>/dev/null | sort; }
man_pages() { find /usr/share/man/man1 /usr/share/man/man3 /usr/share/man/man5 -name '*.gz' 2>/dev/null | sort; }
doc_texts() {
  find /usr/share/doc -type f \( -name 'README*' -o -name 'NEWS*' -o -name 'copyright' -o -name '*.txt' \) \
    ! -name '*.gz' 2>/dev/null | sort
}
headers() { find /usr/include -name '*.h' 2>/dev/null | sort; }

# Binaries: a third from mingw-w64 (its run-time DLLs), the rest from wine.
{ mingw_dlls; } | take "$work/binaries" $((target / 3)) $((1024 * 1024))
{ wine_dlls; } | take "$work/binaries" $((target * 2 / 3)) $((600 * 1024))
# Text: man pages, documentation, headers in equal parts.
man_pages | take "$work/text" $((target / 3)) $((256 * 1024))
doc_texts | take "$work/text" $((target / 3)) $((256 * 1024))
headers | take "$work/text" $((target / 3)) $((256 * 1024))
# Mixed: other files of the same kinds, half and half.
wine_dlls | awk 'NR % 7 == 3' | take "$work/mixed/bin" $((target / 2)) $((400 * 1024))
{ man_pages | awk 'NR % 5 == 2'; headers | awk 'NR % 5 == 2'; } | take "$work/mixed/doc" $((target / 2)) $((128 * 1024))

for kind in binaries text mixed; do
  (cd "$work/$kind" && tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf "$out/$kind.tar" .)
  rm -f "$out/$kind.ppmd.7z"
  7zz a -t7z -m0=PPMd:o=$order:mem=${mem}m -mhc=off -mhe=off -mf=off -mx=9 \
    "$out/$kind.ppmd.7z" "$out/$kind.tar" >/dev/null
done
rm -rf "$work"
rm -f "$out"/.complete-*
touch "$stamp"
ls -l "$out"
