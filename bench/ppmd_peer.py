#!/usr/bin/python3
"""python3-ppmd's Ppmd7Decoder, used the way Python code uses it, on the 7zz
PPMd streams of the benchmark corpus. Prints "NAME MB/s" lines, or
"error TEXT". Usage: ppmd_peer.py CORPUS_FOLDER RUNS NAME..."""

import io
import struct
import sys
import time


def sevenzip_ppmd_stream(path):
    """The packed stream, order and arena size of a one-file 7z PPMd archive
    with uncompressed headers (as bench/make_corpus.sh makes them)."""
    data = open(path, "rb").read()
    packed_size = struct.unpack_from("<Q", data, 12)[0]
    stream = data[32:32 + packed_size]
    coder = bytes([0x23, 0x03, 0x04, 0x01, 0x05])  # PPMd, 5 bytes of properties
    at = data.index(coder, 32 + packed_size) + len(coder)
    return stream, data[at], struct.unpack_from("<I", data, at + 1)[0]


def main():
    folder, runs, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    try:
        import ppmd
    except ImportError:
        print("error python3-ppmd is not installed for " + sys.executable)
        return 0
    for name in names:
        expected = open(f"{folder}/{name}.tar", "rb").read()
        stream, order, memory = sevenzip_ppmd_stream(f"{folder}/{name}.ppmd.7z")
        best = None
        for _ in range(runs):
            start = time.perf_counter()
            decoder = ppmd.Ppmd7Decoder(io.BytesIO(stream), order, memory)
            out = decoder.decode(len(expected))
            decoder.close()
            seconds = time.perf_counter() - start
            if out != expected:
                print(f"error Ppmd7Decoder gave other bytes on {name}")
                return 0
            best = seconds if best is None else min(best, seconds)
        print(f"{name} {len(expected) / best / 1e6:.6g}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
