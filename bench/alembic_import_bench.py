"""Import of a 1M-face Alembic archive written by bpy: the SDK's reader
(OzmImporter) beside bpy's own alembic_import of the same file and a raw
read of its P, face-index and face-count arrays with numpy over the data
blocks (offsets found beforehand, untimed). Goals: 3x faster than bpy,
within 2x of the raw read. Beside them, filling new memory of the size the
imported mesh's arrays take: the least any import that builds them pays. Wall times, best of the rounds and the slowest
(the machine may be shared); OZM_BENCH_ROUNDS sets how many.

Needs bpy==4.2.0 and numpy; run it on one core (taskset -c 0) as well,
where the task pool's slices cannot overlap:
    PYTHONPATH=build/rel/python python3 bench/alembic_import_bench.py
"""

import gc
import os
import shutil
import struct
import sys
import tempfile
import time

import numpy as np

import ozm

ROUNDS = int(os.environ.get("OZM_BENCH_ROUNDS", "3"))
SIDE = 1000  # SIDE x SIDE quads


def write_archive(path):
    import bpy
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.mesh.primitive_grid_add(x_subdivisions=SIDE + 1, y_subdivisions=SIDE + 1, size=2)
    bpy.ops.wm.alembic_export(filepath=path, start=1, end=1)


def best(label, body):
    times = []
    for _ in range(ROUNDS):
        gc.collect()
        start = time.perf_counter()
        body()
        times.append(time.perf_counter() - start)
    t = min(times)
    print(f"  {label:<44} {t * 1000:9.1f} ms  (to {max(times) * 1000:.1f})")
    return t


def main():
    folder = tempfile.mkdtemp(prefix="ozm-abc-bench-")
    try:
        run(os.path.join(folder, "grid.abc"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(path):
    write_archive(path)
    print(f"{SIDE * SIDE} quads, {os.path.getsize(path) >> 20} MiB")

    manager = ozm.OzmManager.Create()

    def ozm_import():
        scene = ozm.OzmScene.Create(manager, "")
        importer = ozm.OzmImporter.Create(manager, "")
        assert importer.Initialize(path) and importer.Import(scene)
        importer.Destroy()
        scene.Destroy()

    def bpy_import():
        import bpy
        bpy.ops.wm.read_factory_settings(use_empty=True)
        bpy.ops.wm.alembic_import(filepath=path)

    blocks = raw_blocks(path)

    def raw_read():
        arrays = []
        with open(path, "rb") as f:
            for offset, dtype, count in blocks:
                f.seek(offset)
                arrays.append(np.fromfile(f, dtype=dtype, count=count))
        return arrays

    held = held_bytes(manager, path)

    def fresh_fill():
        # As many bytes of new memory as the imported mesh holds, written
        # once (bytes: numpy fills them with memset, its fastest fill).
        np.empty(held, np.uint8).fill(1)

    ours = best("OzmImporter (this SDK)", ozm_import)
    peer = best("bpy.ops.wm.alembic_import", bpy_import)
    raw = best("numpy raw read of P, indices, counts", raw_read)
    floor = best(f"numpy fill of {held >> 20} MiB of new memory", fresh_fill)
    print(f"  bpy / ours = {peer / ours:.2f}x (goal >= 3)   ours / raw = {ours / raw:.2f}x (goal <= 2)")
    print(f"  the mesh's arrays alone: fill / raw = {floor / raw:.2f}x   ours / fill = {ours / floor:.2f}x")


def held_bytes(manager, path):
    """Bytes of the arrays the imported meshes hold: the floor of writing
    them to new memory, whatever the import does."""
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(path) and importer.Import(scene)
    importer.Destroy()
    total, nodes = 0, [scene.GetRootNode()]
    while nodes:
        node = nodes.pop()
        nodes.extend(node.GetChild(i) for i in range(node.GetChildCount()))
        mesh = node.GetMesh()
        if mesh is None:
            continue
        total += 32 * mesh.GetControlPointsCount() + 12 * mesh.GetPolygonCount() + 4 * mesh.GetPolygonVertexCount()
        elements = [(mesh.GetElementNormal(0), 32)] + [(mesh.GetElementUV(i), 16) for i in range(mesh.GetElementUVCount())]
        for element, size in elements:
            if element is not None:
                total += size * element.GetDirectArray().GetCount() + 4 * element.GetIndexArray().GetCount()
    scene.Destroy()
    return total


def raw_blocks(path):
    """(offset, dtype, count) of the P, .faceIndices and .faceCounts samples:
    the mesh's .geom compound is the one whose headers name all three."""
    with open(path, "rb") as f:
        b = f.read()

    def group(off):
        if off == 0 or off >> 63:
            return []
        n, = struct.unpack_from("<Q", b, off)
        return list(struct.unpack_from("<%dQ" % n, b, off + 8))

    def data(off):
        off &= ~(1 << 63)
        if off == 0:
            return 0, 0
        n, = struct.unpack_from("<Q", b, off)
        return off + 8, n

    def headers(blob):
        """Names of the properties in a compound's header block, in order."""
        names, at = [], 0
        while at < len(blob):
            info, = struct.unpack_from("<I", blob, at)
            at += 4
            width = (1, 2, 4)[(info >> 2) & 3]
            fmt = {1: "B", 2: "H", 4: "I"}[width]
            kind = info & 3
            if kind:
                at += width  # sample count
                if info & (1 << 9):
                    at += 2 * width
                if info & (1 << 8):
                    at += width
            n, = struct.unpack_from("<" + fmt, blob, at)
            at += width
            names.append(blob[at:at + n].decode())
            at += n
            if ((info >> 20) & 0xff) == 0xff:
                m, = struct.unpack_from("<" + fmt, blob, at)
                at += width + m
        return names

    wanted = {"P": (np.float32, 3), ".faceIndices": (np.int32, 1), ".faceCounts": (np.int32, 1)}
    stack = [struct.unpack_from("<Q", b, 8)[0]]
    while stack:
        kids = group(stack.pop())
        if not kids:
            continue
        if kids[-1] >> 63:
            at, n = data(kids[-1])
            try:
                names = headers(b[at:at + n])
            except (struct.error, UnicodeDecodeError, KeyError, IndexError):
                names = []
            if all(w in names for w in wanted) and len(names) == len(kids) - 1:
                out = []
                for w, (dtype, per) in wanted.items():
                    sample = group(kids[names.index(w)])[0]
                    at, n = data(sample)
                    size = np.dtype(dtype).itemsize
                    out.append((at + 16, dtype, (n - 16) // size))
                return out
        stack.extend(k for k in kids if not k >> 63)
    raise SystemExit("no mesh found")


if __name__ == "__main__":
    sys.exit(main())
