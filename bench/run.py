#!/usr/bin/env python3
"""Builds the benchmark and its corpus, runs every measurement once and
prints one table: our decoders and cipher against zlib, libdeflate,
python3-ppmd and OpenSSL, with the goals they are held to.

    python3 bench/run.py [--build build/bench] [--corpus DIR] [--quick]

Numbers are the best of several wall-clock runs (the machine is shared;
the best run is the least disturbed one)."""

import argparse
import os
import platform
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPORA = ("binaries", "text", "mixed")


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DVOK_SANITIZE=OFF", "-DVOK_FUZZ=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build_dir, "-j2", "vok_bench", "vok"], check=True, stdout=subprocess.DEVNULL)


def python_ppmd(corpus_dir, runs):
    """python3-ppmd's Ppmd7Decoder under Debian's interpreter (where the
    package lives, whatever python3 runs this script): MB/s per corpus."""
    interpreter = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    done = subprocess.run([interpreter, os.path.join(ROOT, "bench", "ppmd_peer.py"), corpus_dir, str(runs)]
                          + list(CORPORA), stdout=subprocess.PIPE, text=True)
    results, error = {}, None
    for line in done.stdout.splitlines():
        name, value = line.split(" ", 1)
        if name == "error":
            error = value
        else:
            results[name] = float(value)
    return results, error


def run_bench(binary, corpus_dir, quick):
    command = [binary, corpus_dir] + (["--quick"] if quick else [])
    done = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    values, notes = {}, {}
    for line in done.stdout.splitlines():
        parts = line.split(" ", 2)
        if parts[0] == "note" and len(parts) == 3:
            notes[parts[1]] = parts[2]
        elif len(parts) == 2:
            values[parts[0]] = float(parts[1])
    return values, notes, done.returncode


def cpu_name():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def verdict(ratio, goal, at_most=False):
    if ratio is None:
        return "n/a"
    met = ratio <= goal if at_most else ratio >= goal
    return "met" if met else "MISSED"


def fmt(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"


def print_table(v, notes, py, py_error, runs_note):
    g = v.get
    print(f"vok-sfx benchmark: {runs_note}; MB/s = 10^6 decoded bytes per second;")
    print("the contenders of one row run in turns (one run each per round), so load falls on all alike")
    print(f"machine: {cpu_name()}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at the end")
    print()
    print(f"LZ decoding (output MB/s)     {'MB':>5} {'vok':>7} {'zlib-9':>7} {'ratio':>6} {'goal>=1':>8} "
          f"{'ldefl-12':>8} {'ratio':>6}   packed KB vok/zlib/libdeflate")
    for c in CORPORA:
        ours, zl, ld = g(f"lz.{c}.vok_mbs"), g(f"lz.{c}.zlib_mbs"), g(f"lz.{c}.libdeflate_mbs")
        r = ours / zl if ours and zl else None
        r2 = ours / ld if ours and ld else None
        packed = "/".join(f"{g(f'lz.{c}.{k}_packed', 0) / 1024:.0f}" for k in ("vok", "zlib", "libdeflate"))
        print(f"  {c:<27} {g(f'lz.{c}.size', 0) / 1e6:5.2f} {fmt(ours):>7} {fmt(zl):>7} {fmt(r, 2):>6} "
              f"{verdict(r, 1.0) if c != 'mixed' else '(info)':>8} {fmt(ld):>8} {fmt(r2, 2):>6}   {packed}")
    print()
    print(f"PPMd decoding, order {int(g('settings.ppmd_order', 0))}, {int(g('settings.ppmd_mb', 0))} MiB "
          f"(output MB/s)")
    print(f"  {'':<13} {'vok':>6} {'vok model':>10} {'peer C':>7} {'ratio':>6} {'goal>=1':>8} "
          f"{'peer py':>8} {'ratio':>7}")
    for c in CORPORA:
        ours, model, peer = g(f"ppmd.{c}.vok_mbs"), g(f"ppmd.{c}.vok_model_mbs"), g(f"ppmd.{c}.peer_c_mbs")
        pyv = py.get(c)
        r = ours / peer if ours and peer else None
        r2 = ours / pyv if ours and pyv else None
        print(f"  {c:<13} {fmt(ours, 2):>6} {fmt(model, 2):>10} {fmt(peer, 2):>7} {fmt(r, 2):>6} "
              f"{verdict(r, 1.0):>8} {fmt(pyv, 2):>8} {fmt(r2, 1):>7}")
    print("  vok: LZ decoder with a PPMd block (our encoder's stream); vok model: our model on 7zz's stream")
    print("  through the 7z range coder; peer C: python3-ppmd's C Ppmd7_DecodeSymbol on 7zz's stream;")
    print("  peer py: its Ppmd7Decoder.decode() from Python (one interpreter call per byte)."
          + (f" [{py_error}]" if py_error else ""))
    print()
    ours, sl, zl = g("crc.vok_mbs"), g("crc.vok_sliced_mbs"), g("crc.zlib_mbs")
    r = ours / zl if ours and zl else None
    print(f"CRC-32 on mixed (MB/s)        vok {fmt(ours):>7} (carry-less path: {'yes' if g('crc.carryless') else 'no'})"
          f"  sliced {fmt(sl)}  zlib {fmt(zl)}  ratio {fmt(r, 2)}  goal>=1 {verdict(r, 1.0)}")
    ni, tb, os_ = g("aes.vok_ni_mbs"), g("aes.vok_table_mbs"), g("aes.openssl_mbs")
    r = ni / os_ if ni and os_ else None
    print(f"AES-128-CBC decrypt (MB/s)    vok AES-NI {fmt(ni)}  table {fmt(tb)}  OpenSSL EVP {fmt(os_)}  "
          f"ratio {fmt(r, 2)}  goal>=0.8 {verdict(r, 0.8)}" + ("" if g("aes.hardware") else "  (no AES-NI here)"))
    k, ko = g("kdf.vok_ms"), g("kdf.openssl_ms")
    r = k / ko if k and ko else None
    print(f"Key derivation (ms, 262,144)  vok {fmt(k)}  OpenSSL SHA-1 loop {fmt(ko)}  time ratio {fmt(r, 2)}  "
          f"goal<=1.3 {verdict(r, 1.3, at_most=True)}")
    print(f"  (vok uses the SHA instructions: {'yes' if g('kdf.sha_instructions') else 'no'}; "
          f"portable SHA-1 path: {fmt(g('kdf.vok_portable_ms'))} ms)")
    print()
    print("Memory (heap calls counted by a malloc hook in the benchmark):")
    print(f"  LZ decoder construction: {notes.get('lz.binaries.alloc_construct', '?')}"
          " (4 MiB window + 32 KiB input buffer with slack + small)")
    for c in CORPORA:
        print(f"  {c:<9} LZ file decode: {notes.get(f'lz.{c}.alloc_decode', '?')};"
              f" PPMd first file: {notes.get(f'ppmd.{c}.alloc_first_decode', '?')};"
              f" next file: {notes.get(f'ppmd.{c}.alloc_next_decode', '?')}")
    print("  These streams carry no filter record: no 256 KiB VM block appears above. By reading the code")
    print("  (not measured): FilterVm allocates its memory with the first filter record; each filter record")
    print("  allocates its entry, global data and, for a new program, a bytecode copy: per record, not per byte.")


def peak_kib(command, cwd):
    """Runs the command; its peak resident memory in KiB (the kernel's
    high-water mark of the child) and its exit code."""
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def extract_memory(vok, corpus_dir):
    """Peak memory of `vok x` and `vok t` of an LZ archive of the three
    corpus tars (about 12 MB; the 4 MiB window is the largest block)."""
    tars = [os.path.join(corpus_dir, f"{c}.tar") for c in CORPORA]
    work = tempfile.mkdtemp(prefix="vok-bench-memory-")
    try:
        archive = os.path.join(work, "corpus.vok")
        subprocess.run([vok, "a", "-q", "-m3", "--method", "lz", archive] + [os.path.basename(t) for t in tars],
                       cwd=corpus_dir, check=True, stdout=subprocess.DEVNULL)
        out = os.path.join(work, "out")
        os.makedirs(out)
        extracted, code_x = peak_kib([vok, "x", "-y", archive], out)
        tested, code_t = peak_kib([vok, "t", archive], out)
        unpacked = sum(os.path.getsize(t) for t in tars) / 1e6
        packed = os.path.getsize(archive) / 1e6
    finally:
        shutil.rmtree(work, ignore_errors=True)
    goal = 32 * 1024
    verdicts = "met" if max(extracted, tested) < goal and code_x == 0 and code_t == 0 else "MISSED"
    print(f"Memory extracting an LZ archive ({packed:.1f} MB packed, {unpacked:.1f} MB of corpus tars; peak resident)")
    print(f"  vok x {extracted / 1024:.1f} MiB, vok t {tested / 1024:.1f} MiB  goal < 32 MiB {verdicts}"
          + ("" if code_x == 0 and code_t == 0 else f"  (exit codes {code_x}, {code_t})"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--corpus", default=None)
    parser.add_argument("--quick", action="store_true", help="one run each (for checking the script)")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    corpus = os.path.abspath(args.corpus or os.path.join(args.build, "corpus"))
    if not args.no_build:
        build(args.build)
    subprocess.run(["sh", os.path.join(ROOT, "bench", "make_corpus.sh"), corpus], check=True)
    py_runs = 1 if args.quick else 3
    py, py_error = python_ppmd(corpus, py_runs)
    values, notes, code = run_bench(os.path.join(args.build, "vok_bench"), corpus, args.quick)
    if args.quick:
        runs_note = "ONE run each (--quick)"
    else:
        runs_note = (f"best of >= {int(values.get('settings.min_runs', 0))} runs and >= "
                     f"{values.get('settings.min_seconds', 0):g} s per measurement, python peer best of {py_runs}")
    print_table(values, notes, py, py_error, runs_note)
    print()
    extract_memory(os.path.join(args.build, "vok"), corpus)
    print()
    ppmd = ["--runs", "1", "--no-callgrind"] if args.quick else []
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "ppmd_vs_7zz.py"), os.path.join(args.build, "vok"),
                    corpus] + ppmd)
    print()
    many = ["--files", "2000", "--rounds", "1"] if args.quick else []
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "many_files.py"), os.path.join(args.build, "vok")]
                   + many)
    if code != 0:
        print(f"\nvok_bench exited with {code}: a decoder's output differed (see above)", file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
