"""scipy's CubicHermiteSpline on the knots and slopes of the keyed-curve
benchmark's 1M-key curve, at 10M increasing and 1M random times, for
comparison with vf_curve_bench's own figures. Installs scipy with pip when
it is missing (it is not part of the test set-up).

Run after building the benchmarks:
    python3 bench/vf_curve_scipy.py [build/dev/bench/vf_curve_bench]
"""

import importlib
import os
import subprocess
import sys
import tempfile
import time


def ensure_scipy():
    try:
        importlib.import_module("scipy.interpolate")
    except ImportError:
        subprocess.check_call([sys.executable, "-m", "pip", "install", "--quiet", "scipy"])
        importlib.invalidate_caches()


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "dev", "bench", "vf_curve_bench")
    ensure_scipy()
    import numpy as np
    from scipy.interpolate import CubicHermiteSpline

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "knots.bin")
        subprocess.check_call([bench, "--dump", path])
        with open(path, "rb") as f:
            count = int(np.frombuffer(f.read(8), dtype=np.int64)[0])
            times = np.frombuffer(f.read(8 * count), dtype=np.float64)
            values = np.frombuffer(f.read(4 * count), dtype=np.float32).astype(np.float64)
            slopes = np.frombuffer(f.read(4 * count), dtype=np.float32).astype(np.float64)

    spline = CubicHermiteSpline(times, values, slopes)
    increasing = np.linspace(times[0], times[-1], 10_000_000, endpoint=False)
    rng = np.random.default_rng(5)
    scattered = rng.uniform(times[0], times[-1], 1_000_000)

    for label, query in (("10M increasing times", increasing), ("1M random times", scattered)):
        best = min(timed(spline, query) for _ in range(3))
        print(f"CubicHermiteSpline, {count} knots, {label:<22} {best * 1e9 / len(query):8.2f} ns/op")


def timed(spline, query):
    start = time.perf_counter()
    spline(query)
    return time.perf_counter() - start


if __name__ == "__main__":
    main()
