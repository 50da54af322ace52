"""Animation curves from Python: 100,000 KeyAdd calls and 1M Evaluate calls
beside as many calls of a trivial wrapped method (KeyGetCount). Target:
each within 2x of the trivial call, per call (best of 5 runs).

Run with the module on the path: PYTHONPATH=build/dev/python python3 bench/anim_curve_bench.py
"""

import time

import ozm

KEYS = 100000
EVALUATIONS = 1000000
STEP = 141120000 // 30


ROUNDS = 5


def per_call(label, count, body, before=None):
    """The best of ROUNDS runs, per call: the machine may be busy."""
    best = None
    for _ in range(ROUNDS):
        if before:
            before()
        start = time.perf_counter()
        body()
        elapsed = (time.perf_counter() - start) * 1e9 / count
        best = elapsed if best is None else min(best, elapsed)
    print(f"  {label:<40} {best:8.1f} ns/call")
    return best


def main():
    manager = ozm.OzmManager.Create()
    curve = ozm.OzmAnimCurve.Create(manager, "bench")
    times = [ozm.OzmTime(i * STEP) for i in range(KEYS)]
    span = KEYS * STEP
    samples = [ozm.OzmTime(span // EVALUATIONS * i) for i in range(EVALUATIONS)]

    def add():
        key_add = curve.KeyAdd
        for t in times:
            key_add(t)

    def count_keys(n):
        def run():
            key_get_count = curve.KeyGetCount
            for _ in range(n):
                key_get_count()
        return run

    def evaluate():
        ev = curve.Evaluate
        for t in samples:
            ev(t)

    trivial_add = per_call("KeyGetCount (as many as KeyAdd)", KEYS, count_keys(KEYS))
    keyed = per_call("KeyAdd", KEYS, add, before=curve.KeyClear)
    trivial = per_call("KeyGetCount (as many as Evaluate)", EVALUATIONS, count_keys(EVALUATIONS))
    evaluated = per_call("Evaluate", EVALUATIONS, evaluate)
    print(f"  ratios: KeyAdd {keyed / trivial_add:.2f}x, Evaluate {evaluated / trivial:.2f}x")
    manager.Destroy()


if __name__ == "__main__":
    main()
