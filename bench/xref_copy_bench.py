"""The XRef copy processor (bench/xref_copy_bench.cpp) beside Python's
shutil.copyfile on the same files in the same run: COUNT files of SIZE
bytes, copied into a fresh folder by each in turn, the order alternating
from round to round; then the processor's rerun without ForceCopy, which
should copy nothing. Prints the median of each and their ratios.

Build the benchmark with -DOZM_BUILD_BENCH=ON, then:
    python3 bench/xref_copy_bench.py build/dev/bench/xref_copy_bench [COUNT SIZE ROUNDS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_sources(folder, count, size):
    block = os.urandom(1 << 20)
    for i in range(count):
        with open(os.path.join(folder, f"f{i}.bin"), "wb") as out:
            for _ in range(size // len(block)):
                out.write(block)
            out.write(block[:size % len(block)])


def run_processor(binary, source, output, count):
    done = subprocess.run([binary, source, output, str(count)], check=True, capture_output=True, text=True)
    times = dict(line.split() for line in done.stdout.splitlines())
    return float(times["first"]), float(times["rerun"])


def run_shutil(source, output, count):
    os.makedirs(output)
    start = time.perf_counter()
    for i in range(count):
        name = f"f{i}.bin"
        shutil.copyfile(os.path.join(source, name), os.path.join(output, name))
    return time.perf_counter() - start


def main(argv):
    binary = argv[1]
    count = int(argv[2]) if len(argv) > 2 else 300
    size = int(argv[3]) if len(argv) > 3 else 4 << 20
    rounds = int(argv[4]) if len(argv) > 4 else 5
    with tempfile.TemporaryDirectory(prefix="xref-copy-bench-", dir=os.environ.get("BENCH_DIR")) as work:
        source = os.path.join(work, "source")
        os.makedirs(source)
        make_sources(source, count, size)
        ours, theirs, reruns = [], [], []
        for r in range(rounds):
            target_ours = os.path.join(work, f"ours{r}")
            target_theirs = os.path.join(work, f"shutil{r}")
            if r % 2 == 0:
                first, rerun = run_processor(binary, source, target_ours, count)
                other = run_shutil(source, target_theirs, count)
            else:
                other = run_shutil(source, target_theirs, count)
                first, rerun = run_processor(binary, source, target_ours, count)
            ours.append(first)
            theirs.append(other)
            reruns.append(rerun)
            shutil.rmtree(target_ours)
            shutil.rmtree(target_theirs)
            print(f"round {r}: processor {first:.3f} s, shutil.copyfile {other:.3f} s, rerun {rerun * 1e3:.2f} ms")
        mine, peer, again = statistics.median(ours), statistics.median(theirs), statistics.median(reruns)
        print(f"{count} files of {size} bytes, median of {rounds} rounds:")
        print(f"  XRef copy processor   {mine:.3f} s")
        print(f"  shutil.copyfile       {peer:.3f} s")
        print(f"  processor / shutil    {mine / peer:.2f}x")
        print(f"  rerun, no ForceCopy   {again * 1e3:.2f} ms ({100 * again / mine:.2f} % of the first run)")


if __name__ == "__main__":
    main(sys.argv)
