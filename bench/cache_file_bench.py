"""The numpy way to write and read the samples of a vertex cache: tofile of
big-endian values, then fromfile with a big-endian dtype and conversion to
float64. Run by cache_file_bench with a path, the point count, the frame
count and the value size (4 or 8); prints the write and read processor
seconds."""

import sys
import time

import numpy as np


def main():
    path, points, frames, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    dtype = np.dtype(">f4" if size == 4 else ">f8")
    sample = np.arange(points * 3, dtype=np.float64)
    start = time.process_time()
    with open(path, "wb") as out:
        for f in range(frames):
            (sample + f).astype(dtype).tofile(out)
    written = time.process_time() - start

    start = time.process_time()
    total = 0.0
    with open(path, "rb") as inp:
        for _ in range(frames):
            values = np.fromfile(inp, dtype=dtype, count=points * 3).astype(np.float64)
            total += values[-1]
    read = time.process_time() - start
    if total <= 0:
        sys.exit("nothing read")
    print("%.6f %.6f" % (written, read))


if __name__ == "__main__":
    main()
