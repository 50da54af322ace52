"""Rotation filters from Python over X, Y, Z curves of 1M keys (smooth
motion wrapped to (-180, 180]), beside numpy.unwrap per channel on the same
values (reported for comparison; numpy is installed here when missing).

Run with the module on the path: PYTHONPATH=build/dev/python python3 bench/rotation_filter_bench.py
"""

import importlib
import math
import random
import subprocess
import sys
import time

import ozm

KEYS = 1000000
STEP = 141120000 // 30


def numpy_module():
    try:
        return importlib.import_module("numpy")
    except ImportError:
        subprocess.check_call([sys.executable, "-m", "pip", "install", "--quiet", "numpy"])
        return importlib.import_module("numpy")


def triples():
    rng = random.Random(7)
    x = z = 0.0
    rows = []
    for i in range(KEYS):
        x += rng.gauss(0.0, 1.5)
        z += rng.gauss(0.0, 1.5) + 0.5
        y = 60.0 * math.sin(i * 0.001)
        rows.append(tuple(a - 360.0 * round(a / 360.0) for a in (x, y, z)))
    return rows


def rotation_node(scene, rows):
    node = ozm.OzmNode.Create(scene, "n")
    curve_node = ozm.OzmAnimCurveNode.CreateTypedCurveNode(node.LclRotation, scene)
    times = [ozm.OzmTime(i * STEP) for i in range(len(rows))]
    for channel in range(3):
        curve = ozm.OzmAnimCurve.Create(scene, "")
        curve.KeyModifyBegin()
        for i, row in enumerate(rows):
            index = curve.KeyAdd(times[i])[0]
            curve.KeySetValue(index, row[channel])
        curve.KeyModifyEnd()
        curve_node.ConnectToChannel(curve, channel)
    return curve_node


def main():
    np = numpy_module()
    rows = triples()
    manager = ozm.OzmManager.Create()
    scene = ozm.OzmScene.Create(manager, "s")
    results = {}
    for name, cls in (("unroll", ozm.OzmAnimCurveFilterUnroll), ("gimbal-flip", ozm.OzmAnimCurveFilterGimbleKiller)):
        node = rotation_node(scene, rows)
        start = time.perf_counter()
        assert cls().Apply(node)
        results[name] = time.perf_counter() - start
    values = np.array(rows, dtype=np.float32).T.astype(np.float64)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for channel in values:
            np.unwrap(channel, period=360.0)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"numpy.unwrap per channel, {KEYS} triples: {best:.3f} s")
    for name, seconds in results.items():
        print(f"{name} filter from Python: {seconds:.3f} s, {seconds / best:.2f}x numpy.unwrap")
    manager.Destroy()


if __name__ == "__main__":
    main()
