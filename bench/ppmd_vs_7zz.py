#!/usr/bin/env python3
"""PPMd decoding as a user meets it: `vok t` of a vok archive packed with
PPMd against `7zz t` of the 7z PPMd archive of the same tar (order 6,
16 MiB, as bench/make_corpus.sh makes it). Two measures per corpus: CPU
time (user + system, best of RUNS, the two in turns) and instructions per
tar byte under callgrind (whole process: start-up, decoding, CRC).

    python3 bench/ppmd_vs_7zz.py VOK CORPUS_FOLDER [--runs 5] [--no-callgrind] [NAME...]

`vok a -m2 --method ppmd` packs at order 6 with 16 MiB, the corpus's
default settings."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def cpu_seconds(command):
    """User plus system CPU of one run of `command`, which must succeed."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)} failed")
    return usage.ru_utime + usage.ru_stime


def instructions(command, work):
    """Instructions of the whole process under callgrind, or None."""
    out = os.path.join(work, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Collected : (\d+)", done.stderr)
    return int(match.group(1)) if done.returncode == 0 and match else None


def ratio(a, b):
    return a / b if a and b else None


def fmt(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"


def verdict(value, goal=1.0):
    return "n/a" if value is None else ("met" if value <= goal else "MISSED")


def run(vok, corpus, names, runs, callgrind):
    if not shutil.which("7zz"):
        print("PPMd vs 7zz: 7zz is not installed")
        return
    callgrind = callgrind and shutil.which("valgrind") is not None
    with tempfile.TemporaryDirectory(prefix="vok-ppmd-") as work:
        print("PPMd vs 7zz (order 6, 16 MiB): vok t of a vok PPMd archive, 7zz t of the 7z PPMd archive of "
              f"the same tar; CPU s = user + system, best of {runs} in turns")
        print(f"  {'':<10} {'MB':>5} {'vok CPU':>8} {'7zz CPU':>8} {'ratio':>6} {'goal<=1':>8}"
              f" {'vok I/B':>8} {'7zz I/B':>8} {'ratio':>6} {'goal<=1':>8}")
        for name in names:
            tar = os.path.join(corpus, f"{name}.tar")
            seven = os.path.join(corpus, f"{name}.ppmd.7z")
            ours = os.path.join(work, f"{name}.vok")
            subprocess.run([vok, "a", "-q", "-m2", "--method", "ppmd", ours, os.path.basename(tar)],
                           cwd=corpus, check=True, stdout=subprocess.DEVNULL)
            contenders = [[vok, "t", ours], ["7zz", "t", seven]]
            best = [None, None]
            for _ in range(runs):
                for i, command in enumerate(contenders):
                    seconds = cpu_seconds(command)
                    best[i] = seconds if best[i] is None else min(best[i], seconds)
            size = os.path.getsize(tar)
            per_byte = [None, None]
            if callgrind:
                for i, command in enumerate(contenders):
                    counted = instructions(command, work)
                    per_byte[i] = counted / size if counted else None
            cpu_ratio, instr_ratio = ratio(best[0], best[1]), ratio(per_byte[0], per_byte[1])
            print(f"  {name:<10} {size / 1e6:5.2f} {fmt(best[0]):>8} {fmt(best[1]):>8} {fmt(cpu_ratio):>6} "
                  f"{verdict(cpu_ratio):>8} {fmt(per_byte[0], 1):>8} {fmt(per_byte[1], 1):>8} "
                  f"{fmt(instr_ratio):>6} {verdict(instr_ratio):>8}")
        if not callgrind:
            print("  (instructions per byte need valgrind, and are left out with --quick)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vok")
    parser.add_argument("corpus")
    parser.add_argument("names", nargs="*", default=["text", "binaries"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_intermixed_args()
    run(os.path.abspath(args.vok), os.path.abspath(args.corpus), args.names, args.runs, not args.no_callgrind)
    return 0


if __name__ == "__main__":
    sys.exit(main())
