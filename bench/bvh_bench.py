"""bvhio reading and writing the BVH file of bench/bvh_bench.cpp (100
joints), in the same run as that benchmark's import and export.

The C++ benchmark runs first, prints its rows and leaves the file; then
bvhio reads it (readAsBvh, every frame's values) and writes what it read
(writeBvh). Wall time, best of the runs, per joint value set (joints x
frames), and the ratios against the C++ rows.

    python3 bench/bvh_bench.py [build/dev/bench/bvh_bench] [frames] [runs]
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import bvhio

JOINTS = 100
SCALES = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def ours(output, label):
    """ns per joint value set of the C++ row named label."""
    for line in output.splitlines():
        if line.startswith(label):
            match = re.search(r"([0-9.]+) (ns|us|ms|s)/joint value set", line)
            if match:
                return float(match.group(1)) * SCALES[match.group(2)]
    raise SystemExit(f"no row {label!r} in the C++ output")


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/bvh_bench"
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.bvh")
        out = os.path.join(folder, "bvhio.bvh")
        result = subprocess.run([program, str(frames), path], check=True, capture_output=True, text=True)
        print(result.stdout, end="")
        sets = JOINTS * frames
        held = {}

        def read():
            held["bvh"] = bvhio.readAsBvh(path)

        read_ns = best(runs, read) * 1e9 / sets
        assert held["bvh"].FrameCount == frames
        write_ns = best(runs, lambda: bvhio.writeBvh(out, held["bvh"])) * 1e9 / sets
        imported, exported = ours(result.stdout, "BVH import"), ours(result.stdout, "BVH export")
        print(f"bvhio readAsBvh {read_ns:10.1f} ns/joint value set: ours {read_ns / imported:.1f}x faster")
        print(f"bvhio writeBvh  {write_ns:10.1f} ns/joint value set: ours {write_ns / exported:.1f}x faster")


if __name__ == "__main__":
    main()
