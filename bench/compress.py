#!/usr/bin/env python3
"""The packer's compression against zip -9, 7z -mx9 and xz -9 on the
benchmark corpus, in one run, with the goals it is held to.

    python3 bench/compress.py [--build build/bench-pack] [--corpus DIR] [--runs N] [--quick]
                              [--large-mb N] [--dlls DIR] [--skip-corpus]
    python3 bench/compress.py --wine-dlls N [--dlls DIR]

--wine-dlls N compares only level 5 solid with `tar | xz -9` on the first N
Wine DLLs (--dlls) by name (60 make about 54 MB), in processor seconds on one core,
and prints where our bits go (VOK_LZ_STATS).

Each corpus tar is packed by the peers as one stream; our packer packs its
members as the files of one solid archive (with an estimate of the file
headers added), choosing method and filters per file as `vok a` does, and
the result is unpacked with our decoder and compared. Times are the best of
--runs runs in processor time (user + system; the machine is shared and wall
time swings too much); MB/s = 10^6 bytes per processor second of the
original data.

Then `vok` itself, measured by wall time and peak memory (/usr/bin/time):
a large compressible file (--large-mb, default 1280) packed in pieces at
-m1 and tested, the peak memory of every level on a 64 MiB prefix of it,
and 60 Windows DLLs (--dlls) packed with one thread and with every core,
non-solid and solid -m5, whose archives must be identical. Wall times
swing on a shared machine: one run each, read them as rough figures."""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPORA = ("binaries", "text", "mixed")


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVOK_SANITIZE=OFF", "-DVOK_FUZZ=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build_dir, "-j2", "vokpack", "vokcore", "vok"], check=True,
                   stdout=subprocess.DEVNULL)
    tool = os.path.join(build_dir, "pack_bench")
    subprocess.run(["g++", "-O2", "-std=c++17", "-fno-rtti", "-I", os.path.join(ROOT, "src"),
                    os.path.join(ROOT, "bench", "compress", "pack_bench.cpp"),
                    os.path.join(build_dir, "libvokpack.a"), os.path.join(build_dir, "libvokcore.a"),
                    "-o", tool], check=True)
    return tool


def child_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, runs, stdout=None):
    """Best processor time (user + system) of the command over the runs."""
    best = None
    for _ in range(runs):
        start = child_cpu()
        subprocess.run(command, check=True, stdout=stdout or subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = child_cpu() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def peer(name, tar, work, runs):
    """Size, pack seconds and unpack seconds of one peer on one tar."""
    if name == "zip -9":
        out = os.path.join(work, "c.zip")
        def pack():
            if os.path.exists(out):
                os.remove(out)
            subprocess.run(["zip", "-9", "-q", "-j", out, tar], check=True)
        unpack = ["unzip", "-p", out]
    elif name == "7z -mx9":
        out = os.path.join(work, "c.7z")
        def pack():
            if os.path.exists(out):
                os.remove(out)
            subprocess.run(["7zz", "a", "-mx9", "-bd", out, tar], check=True, stdout=subprocess.DEVNULL)
        unpack = ["7zz", "x", "-so", out]
    else:
        out = os.path.join(work, "c.xz")
        def pack():
            with open(out, "wb") as f:
                subprocess.run(["xz", "-9", "-c", tar], check=True, stdout=f)
        unpack = ["xz", "-d", "-c", out]
    best = None
    for _ in range(runs):
        start = child_cpu()
        pack()
        elapsed = child_cpu() - start
        best = elapsed if best is None else min(best, elapsed)
    size = os.path.getsize(out)
    unpack_time = timed(unpack, runs)
    return size, best, unpack_time


def ours(tool, tar, runs, options):
    done = subprocess.run([tool, tar, "--runs", str(runs)] + options, stdout=subprocess.PIPE, text=True)
    values = {}
    for line in done.stdout.splitlines():
        key, value = line.split(" ", 1)
        values[key] = float(value)
    if done.returncode != 0 or values.get("ok") != 1:
        print(f"ROUND TRIP FAILED: {tar} {' '.join(options)}", file=sys.stderr)
    return values


def measured(command):
    """Wall seconds, processor seconds and peak memory (MiB) of one run."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %U %S %M"] + command, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall, user, system, peak_kb = report.read().split()[-4:]
    return float(wall), float(user) + float(system), int(peak_kb) / 1024


def make_large_file(path, size, corpus):
    """The corpus tars one after another until `size` bytes, each copy
    marked so that no two are the same; a copy lies beyond the window of the
    one before it, so each packs as it would alone."""
    parts = [open(os.path.join(corpus, name + ".tar"), "rb").read() for name in ("text", "binaries", "mixed")]
    written = 0
    with open(path, "wb") as out:
        copy = 0
        while written < size:
            for part in parts:
                chunk = (b"copy %08d\n" % copy) + part
                chunk = chunk[:size - written]
                out.write(chunk)
                written += len(chunk)
                copy += 1


def vok_rows(vok, corpus, work, large_mb, dlls):
    rows = []
    large = os.path.join(work, "large.bin")
    make_large_file(large, large_mb << 20, corpus)
    archive = os.path.join(work, "large.vok")
    wall, cpu, peak = measured([vok, "a", "-q", "-m1", archive, large])
    packed = os.path.getsize(archive)
    t_wall, _, t_peak = measured([vok, "t", "-q", archive])
    rows.append((f"{large_mb} MiB file -m1", large_mb << 20, packed, wall, cpu, peak,
                 f"vok t {t_wall:.1f} s, {t_peak:.0f} MiB"))
    os.remove(archive)
    prefix = os.path.join(work, "prefix.bin")
    with open(large, "rb") as f, open(prefix, "wb") as out:
        out.write(f.read(64 << 20))
    os.remove(large)
    for level in range(1, 6):
        for threads in ("-T1", None):
            command = [vok, "a", "-q", f"-m{level}", archive, prefix] + ([threads] if threads else [])
            wall, cpu, peak = measured(command)
            rows.append((f"64 MiB -m{level} {threads or 'all cores'}", 64 << 20, os.path.getsize(archive), wall, cpu,
                         peak, ""))
            os.remove(archive)
    os.remove(prefix)

    names = sorted(n for n in os.listdir(dlls) if n.lower().endswith(".dll"))[:60] if os.path.isdir(dlls) else []
    goals = []
    if names:
        tree = os.path.join(work, "dlls")
        os.makedirs(tree)
        for name in names:
            shutil.copy(os.path.join(dlls, name), tree)
        total = sum(os.path.getsize(os.path.join(tree, n)) for n in names)
        for label, options, goal in (("60 DLLs -m3", ["-m3"], 0.65), ("60 DLLs -s -m5", ["-s", "-m5"], 0.75)):
            results = []
            for threads in (["-T1"], []):
                out = os.path.join(work, f"dlls{len(results)}.vok")
                wall, cpu, peak = measured([vok, "a", "-q"] + options + threads + [out, tree])
                results.append((wall, out))
                rows.append((f"{label} {threads[0] if threads else 'all cores'}", total, os.path.getsize(out), wall,
                             cpu, peak, ""))
            same = open(results[0][1], "rb").read() == open(results[1][1], "rb").read()
            ratio = results[1][0] / results[0][0]
            goals.append(f"  {label}: all cores / one thread wall time at most {goal}: {ratio:.2f} "
                         f"{'met' if ratio <= goal else 'MISSED'}; archives {'identical' if same else 'DIFFER'}")
            for _, out in results:
                os.remove(out)
        xz = os.path.join(work, "dlls.tar.xz")
        subprocess.run(f"tar -C {work} -cf - dlls | xz -9 -c > {xz}", shell=True, check=True)
        solid = next(r for r in rows if r[0] == "60 DLLs -s -m5 -T1")
        ratio = solid[2] / os.path.getsize(xz)
        goals.append(f"  60 DLLs: -s -m5 at most 1.10x tar | xz -9 ({os.path.getsize(xz)}): {ratio:.3f} "
                     f"{'met' if ratio <= 1.10 else 'MISSED'}")
    large_row = rows[0]
    share = large_row[2] / large_row[1]
    goals.insert(0, f"  {large_mb} MiB file -m1: under 40% of its size: {share:.3f} "
                    f"{'met' if share < 0.40 else 'MISSED'}; peak {large_row[5]:.0f} MiB "
                    f"{'met' if large_row[5] <= 512 else 'MISSED'} (at most 512)")
    level5 = max(r[5] for r in rows if r[0].startswith("64 MiB -m5"))
    goals.insert(1, f"  -m5 peak memory at most 512 MiB: {level5:.0f} {'met' if level5 <= 512 else 'MISSED'}")
    return rows, goals


def wine_dlls(tool, dlls, count, work):
    names = sorted(n for n in os.listdir(dlls) if n.endswith(".dll"))[:count]
    tar = os.path.join(work, "dlls.tar")
    subprocess.run(["tar", "cf", tar, "-C", dlls] + names, check=True)
    size = os.path.getsize(tar)
    out = os.path.join(work, "dlls.tar.xz")
    start = child_cpu()
    with open(out, "wb") as f:
        subprocess.run(["xz", "-9", "-T1", "-c", tar], check=True, stdout=f)
    xz_s = child_cpu() - start
    xz_size = os.path.getsize(out)
    done = subprocess.run([tool, tar, "--level", "5", "--solid"], stdout=subprocess.PIPE, text=True,
                          env=dict(os.environ, VOK_LZ_STATS="1"))
    values = dict((k, float(v)) for k, v in (line.split(" ", 1) for line in done.stdout.splitlines()))
    ours_size = int(values["packed"] + values["headers"])
    print(f"{count} Wine DLLs ({size} bytes), level 5 solid vs tar | xz -9, one core")
    print(f"  xz -9     {xz_size:>10} {xz_s:>7.1f} s")
    print(f"  vok -m5   {ours_size:>10} {values['pack_cpu']:>7.1f} s  {ours_size / xz_size:.3f}x size, "
          f"{values['pack_cpu'] / xz_s:.2f}x time, round trip {'ok' if values.get('ok') == 1 else 'FAILED'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench-pack"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "build", "bench", "corpus"))
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--quick", action="store_true", help="levels 3 and 5 only, one run")
    parser.add_argument("--large-mb", type=int, default=1280, help="size of the large file (MiB)")
    parser.add_argument("--dlls", default="/usr/lib/x86_64-linux-gnu/wine/x86_64-windows")
    parser.add_argument("--skip-corpus", action="store_true", help="only the rows of vok itself")
    parser.add_argument("--wine-dlls", type=int, default=0, help="only level 5 against xz -9 on N Wine DLLs")
    args = parser.parse_args()
    if args.wine_dlls:
        with tempfile.TemporaryDirectory() as work:
            wine_dlls(build(args.build), args.dlls, args.wine_dlls, work)
        return
    if args.quick:
        args.runs = 1
    for program in ("zip", "unzip", "7zz", "xz"):
        if shutil.which(program) is None:
            sys.exit(f"{program} is not installed")
    subprocess.run(["sh", os.path.join(ROOT, "bench", "make_corpus.sh"), args.corpus], check=True)
    tool = build(args.build)
    vok = os.path.join(args.build, "vok")
    with tempfile.TemporaryDirectory() as work:
        rows, goals = vok_rows(vok, args.corpus, work, args.large_mb, args.dlls)
    print("vok a on large files and with threads: one run each, wall time on a shared machine")
    print(f"  {'run':<26} {'input':>11} {'archive':>11} {'wall s':>8} {'cpu s':>8} {'peak MiB':>9}  notes")
    for name, size, packed, wall, cpu, peak, note in rows:
        print(f"  {name:<26} {size:>11} {packed:>11} {wall:>8.1f} {cpu:>8.1f} {peak:>9.0f}  {note}")
    print("goals:")
    print("\n".join(goals))
    if args.skip_corpus:
        return
    print()

    ours_rows = [("vok -m1", ["--level", "1", "--solid"]),
                 ("vok -m3", ["--level", "3", "--solid"]),
                 ("vok -m5", ["--level", "5", "--solid"]),
                 ("vok -m5 lz", ["--level", "5", "--solid", "--method", "lz"]),
                 ("vok -m3 lz", ["--level", "3", "--solid", "--method", "lz"])]
    if args.quick:
        ours_rows = [r for r in ours_rows if r[0] in ("vok -m3", "vok -m5", "vok -m3 lz")]

    results = {}
    with tempfile.TemporaryDirectory() as work:
        for corpus in CORPORA:
            tar = os.path.join(args.corpus, corpus + ".tar")
            size = os.path.getsize(tar)
            rows = []
            for name in ("zip -9", "7z -mx9", "xz -9"):
                packed, pack_s, unpack_s = peer(name, tar, work, args.runs)
                rows.append((name, packed, pack_s, unpack_s, ""))
            for name, options in ours_rows:
                v = ours(tool, tar, args.runs, options)
                note = f"{int(v['ppmd_files'])} PPMd, {int(v['filtered_files'])} filtered of {int(v['files'])}"
                rows.append((name, int(v["packed"] + v["headers"]), v["pack_cpu"], v["unpack_cpu"], note))
            results[corpus] = (size, rows)

    print(f"vok packer compression, best of {args.runs} run(s); sizes in bytes, MB/s = 10^6 original bytes per CPU second")
    print("peers pack the corpus tar as one stream (their unpack time includes process start and output);")
    print("vok packs its members as one solid archive (file headers estimated) and unpacks from memory")
    for corpus in CORPORA:
        size, rows = results[corpus]
        zip_size = rows[0][1]
        print(f"\n{corpus}.tar ({size} bytes)")
        print(f"  {'packer':<12} {'size':>9} {'vs zip':>7} {'vs xz':>7} {'pack MB/s':>10} {'unpack MB/s':>12}  notes")
        xz_size = rows[2][1]
        for name, packed, pack_s, unpack_s, note in rows:
            print(f"  {name:<12} {packed:>9} {packed / zip_size:>7.3f} {packed / xz_size:>7.3f} "
                  f"{size / pack_s / 1e6:>10.2f} {size / unpack_s / 1e6:>12.1f}  {note}")

    def row(corpus, name):
        return next(r for r in results[corpus][1] if r[0] == name)
    print("\ngoals:")
    best = "vok -m5"
    for corpus in CORPORA:
        ratio = row(corpus, best)[1] / row(corpus, "zip -9")[1]
        print(f"  {corpus}: -m5 at most 0.90 of zip -9: {ratio:.3f} {'met' if ratio <= 0.90 else 'MISSED'}")
    ratio = row("binaries", best)[1] / row("binaries", "xz -9")[1]
    print(f"  binaries: -m5 (x86 filter) within 10% of xz -9: {ratio:.3f} {'met' if ratio <= 1.10 else 'MISSED'}")
    ratio = row("text", best)[1] / row("text", "xz -9")[1]
    print(f"  text: -m5 (PPMd) smaller than xz -9: {ratio:.3f} {'met' if ratio < 1.0 else 'MISSED'}")
    for corpus in CORPORA:
        ours_s, zip_s = row(corpus, "vok -m3")[2], row(corpus, "zip -9")[2]
        print(f"  {corpus}: -m3 at least as fast as zip -9: {zip_s / ours_s:.2f}x {'met' if ours_s <= zip_s else 'MISSED'}")


if __name__ == "__main__":
    main()
