#!/usr/bin/env python3
"""Many small files: `vok x` against `tar xzf` and `7zz x` of the same tree
(wall time, the contenders in turns, best round, with the CPU time of that
round), `vok x` also with its decode-ahead thread turned off, and the
system calls `vok x` makes per extracted file (strace -c -f), archive reads
apart. The load average is printed: on a busy machine the second thread
(and tar's gzip) has no processor of its own and the wall times say little.

    python3 bench/many_files.py VOK [--files 20000] [--rounds 3] [--work DIR]

The tree: FILES text files of 200 to 3000 bytes in 100 folders, packed by
`vok a -m3`, `tar czf` and `7zz a` (when 7zz is installed)."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

WORDS = ("alpha beta gamma delta epsilon zeta theta iota kappa lambda archive folder window "
         "installer setup program library module header record volume").split()


def make_tree(root, files):
    rng = random.Random(1)
    for i in range(files):
        folder = os.path.join(root, "d%03d" % (i % 100))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(200, 3000)
        text = " ".join(rng.choice(WORDS) for _ in range(size // 5))[:size]
        with open(os.path.join(folder, "f%05d.txt" % i), "w") as out:
            out.write(text + "\n")


def timed(command, folder, env=None):
    """Wall and CPU (user + system, children included) seconds of one run."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    before = os.times()
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu


def syscalls(vok, archive, folder):
    """Counts of every system call of `vok x`, from strace's summary."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    summary = os.path.join(os.path.dirname(folder), "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", summary, vok, "x", "-y", archive], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    counts = {}
    for line in open(summary):
        parts = line.split()
        if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
            counts[parts[-1]] = int(parts[3])
    return counts


def run(vok, files, rounds, work):
    tree = os.path.join(work, "tree")
    if not os.path.isdir(tree):
        make_tree(tree, files)
    archive = os.path.join(work, "tree.vok")
    tarball = os.path.join(work, "tree.tar.gz")
    seven = os.path.join(work, "tree.7z")
    for path in (archive, tarball, seven):
        if os.path.exists(path):
            os.remove(path)
    subprocess.run([vok, "a", "-q", "-m3", archive, "."], cwd=tree, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["tar", "czf", tarball, "."], cwd=tree, check=True)
    one_thread = dict(os.environ, VOK_DECODE_AHEAD="0")
    contenders = [("vok x", [vok, "x", "-y", archive], None), ("vok x 1 thread", [vok, "x", "-y", archive], one_thread),
                  ("tar xzf", ["tar", "xzf", tarball], None)]
    if shutil.which("7zz"):
        subprocess.run(["7zz", "a", "-bd", seven, "."], cwd=tree, check=True, stdout=subprocess.DEVNULL)
        contenders.append(("7zz x", ["7zz", "x", "-bd", "-y", seven], None))
    best = {name: None for name, _, _ in contenders}
    out = os.path.join(work, "out")
    load = os.getloadavg()[0]
    for _ in range(rounds):
        for name, command, env in contenders:
            wall, cpu = timed(command, out, env)
            if best[name] is None or wall < best[name][0]:
                best[name] = (wall, cpu)
    load = max(load, os.getloadavg()[0])
    print(f"Many small files: {files} files of 200-3000 bytes in 100 folders; wall time, best of {rounds} "
          f"rounds, contenders in turns, with that round's CPU time; load average up to {load:.1f} "
          f"on {os.cpu_count()} processors")
    ours = best["vok x"][0]
    for name, _, _ in contenders:
        wall, cpu = best[name]
        ratio = ours / wall if wall else 0
        goal = "" if name == "vok x" else f"  vok x / this {ratio:.2f}" + ("  (goal <= 1.0)" if name == "tar xzf" else "")
        print(f"  {name:<14} {wall:7.2f} s  cpu {cpu:5.2f} s{goal}")
    print("  (vok x 1 thread: the same run with the decode-ahead thread off, VOK_DECODE_AHEAD=0)")
    if shutil.which("strace"):
        counts = syscalls(vok, archive, out)
        reads = sum(counts.get(name, 0) for name in ("read", "pread64", "lseek"))
        total = sum(counts.values())
        top = ", ".join(f"{name} {count / files:.2f}" for name, count in
                        sorted(counts.items(), key=lambda item: -item[1])[:8])
        print(f"  system calls of vok x per file: {total / files:.1f} in all; read+pread+lseek {reads / files:.2f} "
              "(goal <= 3)")
        print(f"    {top}")
    else:
        print("  (strace is not installed: no system call counts)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vok")
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    vok = os.path.abspath(args.vok)
    if args.work:
        os.makedirs(args.work, exist_ok=True)
        run(vok, args.files, args.rounds, os.path.abspath(args.work))
    else:
        with tempfile.TemporaryDirectory(prefix="vok-many-files-") as work:
            run(vok, args.files, args.rounds, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
