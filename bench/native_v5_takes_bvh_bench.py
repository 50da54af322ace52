"""bvhio reading a BVH of the motion of bench/native_v5_takes_bench.cpp
(one take: a chain of 1,000 joints, nine channels each, 100 frames), in the
same run as that benchmark's version-5 and version-7 save and load.

The C++ benchmark runs first, prints its rows and writes the BVH file;
then bvhio reads it (readAsHierarchy, every frame's pose made). Wall time,
best of three, per key (joints x 9 x frames).

    python3 bench/native_v5_takes_bvh_bench.py [build/dev/bench/native_v5_takes_bench] [nodes]
"""

import os
import subprocess
import sys
import tempfile
import time

import bvhio


def main():
    # bvhio parses joints recursively: the chain is 1,000 deep.
    sys.setrecursionlimit(20000)
    program = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bench/native_v5_takes_bench"
    nodes = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "motion.bvh")
        subprocess.run([program, str(nodes), path], check=True)
        keys = nodes * 9 * 100
        times = []
        for _ in range(3):
            start = time.perf_counter()
            root = bvhio.readAsHierarchy(path)
            times.append(time.perf_counter() - start)
            assert root is not None
        best = min(times)
        print(f"bvhio read {keys} keys: {best * 1e9 / keys:.1f} ns/key ({best:.2f} s)")


if __name__ == "__main__":
    main()
