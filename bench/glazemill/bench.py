#!/usr/bin/python3
"""Glazemill against ImageMagick's convert and a plain cp, on the same pixels.

Builds COUNT textures of 1280 x 720 RGBA pixels three ways: raw TEX files,
packed TEX files (a zlib stream of the same pixels) and bare .rgba files of
the pixels alone. Then times, as wall-clock seconds over the whole set:

  glazemill raw     one Glazemill run over the raw TEX files
  glazemill packed  one Glazemill run over the packed TEX files
  convert           ImageMagick's convert, once per file, rgba:file -> file.tga
  cp                one cp of all .rgba files into an empty directory

Every run writes into an empty directory; each figure is the best of
--repeat runs after one unmeasured run that brings the inputs into the page
cache. A benchmark, not a test: nothing here passes or fails.

  /usr/bin/python3 bench/glazemill/bench.py --glazemill build/native/Glazemill
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

WIDTH, HEIGHT = 1280, 720


def make_rows():
    """720 distinct rows: smooth gradients, every eighth row noise, so that
    the packed files compress about as well as real textures do."""
    rows = []
    for y in range(HEIGHT):
        if y % 8 == 7:
            rows.append(os.urandom(WIDTH * 4))
        else:
            rows.append(bytes(v & 255 for x in range(WIDTH)
                              for v in (x + y, x // 3 + 2 * y, 255 - x // 5, 255)))
    return rows


def write_inputs(root, count):
    rows = make_rows()
    for name in ("raw", "packed", "rgba"):
        (root / name).mkdir()
    for i in range(count):
        k = i % HEIGHT
        data = b"".join(rows[k:] + rows[:k])
        header = struct.pack("<4s5I", b"RTEX", 4, WIDTH, HEIGHT, len(data), 0)
        (root / "raw" / ("t%03d.tex" % i)).write_bytes(header + data)
        stream = zlib.compress(data, 6)
        header = struct.pack("<4s5I", b"RTEX", 4, WIDTH, HEIGHT, len(data), len(stream))
        (root / "packed" / ("t%03d.tex" % i)).write_bytes(header + stream)
        (root / "rgba" / ("t%03d.rgba" % i)).write_bytes(data)


def fresh_dir(root):
    out = root / "out"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    return out


def run_glazemill(glazemill, inputs):
    def run(out):
        subprocess.run([str(glazemill), str(inputs / "*.tex")], cwd=out, check=True,
                       stdout=subprocess.DEVNULL)
    return run


def run_convert(convert, inputs):
    files = sorted(inputs.glob("*.rgba"))

    def run(out):
        for f in files:
            subprocess.run([convert, "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8",
                            "rgba:" + str(f), str(out / (f.name + ".tga"))], check=True)
    return run


def run_cp(inputs):
    files = [str(f) for f in sorted(inputs.glob("*.rgba"))]

    def run(out):
        subprocess.run(["cp"] + files + [str(out)], check=True)
    return run


def best_time(root, run, repeat):
    run(fresh_dir(root))
    best = None
    for _ in range(repeat):
        out = fresh_dir(root)
        subprocess.run(["sync"], check=True)
        start = time.perf_counter()
        run(out)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--glazemill", required=True, type=Path)
    parser.add_argument("--convert", default="/usr/bin/convert")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", type=Path, default=None,
                        help="working directory (default: a fresh temporary one)")
    args = parser.parse_args()
    glazemill = args.glazemill.resolve()
    root = Path(tempfile.mkdtemp(prefix="glazemill_bench_", dir=args.dir))
    try:
        print("building %d textures of %dx%d in %s" % (args.count, WIDTH, HEIGHT, root))
        write_inputs(root, args.count)
        packed = sum(f.stat().st_size for f in (root / "packed").iterdir())
        print("packed set: %.0f%% of the raw size" % (100.0 * packed / (args.count * WIDTH * HEIGHT * 4)))
        runs = [
            ("glazemill raw", run_glazemill(glazemill, root / "raw")),
            ("glazemill packed", run_glazemill(glazemill, root / "packed")),
            ("convert", run_convert(args.convert, root / "rgba")),
            ("cp", run_cp(root / "rgba")),
        ]
        times = {}
        for name, run in runs:
            times[name] = best_time(root, run, args.repeat)
            print("%-17s %7.3f s  %6.2f ms/texture" % (name, times[name],
                                                     1000 * times[name] / args.count))
            sys.stdout.flush()
        for name in ("glazemill raw", "glazemill packed"):
            print("%-17s %6.2fx the time of cp, 1/%.1f of convert's" % (
                name, times[name] / times["cp"], times["convert"] / times[name]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
