#!/usr/bin/env bash
# Runs the Collada animation export benchmark (bench/collada_animation_bench.cpp)
# beside Assimp, then times pycollada writing the same animation sources:
#   bench/run_collada_animation_bench.sh [nodes] [keys]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-collada
nodes="${1:-1000}"
keys="${2:-1000}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOZM_BUILD_BENCH=ON -DOZM_BUILD_PYTHON=OFF \
  -DOZM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${OZM_BUILD_JOBS:-4}" --target collada_animation_bench
"$build/bench/collada_animation_bench" "$nodes" "$keys"

python3 - "$nodes" "$keys" <<'PY'
import os
import sys
import tempfile
import time

try:
    import collada
    import numpy
    from collada.xmlutil import E
except ImportError:
    print("pycollada is not installed: no pycollada row")
    raise SystemExit(0)

nodes, keys = int(sys.argv[1]), int(sys.argv[2])
times = numpy.arange(keys) / 30.0
k = numpy.arange(keys)
path = os.path.join(tempfile.gettempdir(), "ozm-collada-bench", "pycollada-animation.dae")
os.makedirs(os.path.dirname(path), exist_ok=True)


def values(n, c):
    wave = numpy.sin(k * 0.05 + n * 0.1)
    return n * 0.5 + wave * 10.0 if c == 0 else wave * 90.0 if c == 1 else 1.0 + 0.5 * wave


def tangents(v, sign):
    # 2D Bezier handles a third of the way to the neighbouring key.
    dt = 1.0 / 90.0
    slope = numpy.gradient(v, times)
    return numpy.stack([times + sign * dt, v + sign * dt * slope], axis=1).ravel()


best = None
for _ in range(3):
    start = time.perf_counter()
    document = collada.Collada()
    library = E.library_animations()
    for n in range(nodes):
        animation = E.animation(id=f"node{n}-anim", name=f"node{n}")
        for c, target in enumerate(("translate.X", "rotateY.ANGLE", "scale.Z")):
            base = f"node{n}-{target}"
            v = values(n, c)
            sources = [collada.source.FloatSource(base + "-input", times, ("TIME",)),
                       collada.source.FloatSource(base + "-output", v, ("VALUE",)),
                       collada.source.NameSource(base + "-interpolation", numpy.array(["BEZIER"] * keys),
                                                 ("INTERPOLATION",)),
                       collada.source.FloatSource(base + "-intan", tangents(v, -1), ("X", "Y")),
                       collada.source.FloatSource(base + "-outtan", tangents(v, 1), ("X", "Y"))]
            child = E.animation()
            for source in sources:
                child.append(source.xmlnode)
            semantics = ("INPUT", "OUTPUT", "INTERPOLATION", "IN_TANGENT", "OUT_TANGENT")
            child.append(E.sampler(*[E.input(semantic=s, source="#" + src.id) for s, src in zip(semantics, sources)],
                                   id=base))
            child.append(E.channel(source="#" + base, target=f"node{n}/{target}"))
            animation.append(child)
        library.append(animation)
    document.xmlnode.getroot().append(library)
    document.write(path)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(f"pycollada write, key by key (best of 3): {best:.3f} s, {best * 1e6 / nodes:.1f} us/node")
PY
