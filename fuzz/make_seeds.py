"""Writes the seeds of the zip and cache_pc2 targets:

    PYTHONPATH=build/dev/python python3 fuzz/make_seeds.py fuzz/corpus

The files the archives carry are written by our own writers (a BVH motion,
an OBJ mesh with its MTL library); the archives themselves by Python's
zipfile, or, for the hostile layouts zipfile will not make (entries
sharing one local header, sizes that lie, links), by the small writer
below. The .pc2 seeds: one header written through a cache object, the
others packed by hand around the limits the reader checks."""

import math
import os
import struct
import sys
import tempfile
import zipfile
import zlib

import ozm

BVH = (
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n  JOINT Arm\n  {\n    OFFSET 0 5 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 3 0\n    }\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0 0 0 0\n1 2 3 10 20 30 5 0 0\n"
)
OBJ = "mtllib quad.mtl\no quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3 4\n"
MTL = "newmtl red\nKd 1 0 0\n"


def converted(source_name, text, extension, extra=()):
    """text read as source_name and written back by our writer for
    extension: the bytes of the written file and of the files beside it
    named by extra."""
    with tempfile.TemporaryDirectory() as folder:
        for name, body in ((source_name, text),) + tuple(extra):
            with open(os.path.join(folder, name), "w") as f:
                f.write(body)
        manager = ozm.OzmManager.Create()
        try:
            scene = ozm.OzmScene.Create(manager, "")
            importer = ozm.OzmImporter.Create(manager, "")
            assert importer.Initialize(os.path.join(folder, source_name)) and importer.Import(scene)
            importer.Destroy()
            # The motion writers write the nodes selected.
            for i in range(scene.GetNodeCount()):
                scene.GetNode(i).SetSelected(True)
            settings = ozm.OzmIOSettings.Create(manager, "")
            settings.SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 2)
            out = os.path.join(folder, "out." + extension)
            exporter = ozm.OzmExporter.Create(manager, "")
            writer = manager.GetIOPluginRegistry().FindWriterIDByExtension(extension)
            assert exporter.Initialize(out, writer, settings) and exporter.Export(scene), \
                exporter.GetStatus().GetErrorString()
            exporter.Destroy()
        finally:
            manager.Destroy()
        return {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
                if name.startswith("out")}


# ---- Hostile archives ----------------------------------------------------------------

def deflated(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def hostile_zip(entries):
    """entries: dicts of name, data, and optionally deflate, mode (a Unix
    mode), size / packed (declared instead of the truth), padding (bytes
    after the packed data), shares (index of an earlier entry whose local
    header the directory points at) and wide (sizes in a 64-bit extra field)."""
    out, directory, offsets = b"", b"", []
    for e in entries:
        data = e["data"]
        packed = data
        if e.get("deflate"):
            packed = deflated(data)
        packed += b"\0" * e.get("padding", 0)
        crc = zlib.crc32(data)
        size, packed_size = e.get("size", len(data)), e.get("packed", len(packed))
        name = e["name"].encode()
        wide = e.get("wide", False)
        extra = struct.pack("<HHQQ", 1, 16, size, packed_size) if wide else b""
        offsets.append(offsets[e["shares"]] if "shares" in e else len(out))

        def common(local):
            sizes = (0, 0) if wide and local else (0xFFFFFFFF, 0xFFFFFFFF) if wide else (packed_size, size)
            return struct.pack("<HHHHHIIIHH", 20, 8 if wide else 0, 8 if e.get("deflate") else 0, 0, 0x21, crc,
                               sizes[0], sizes[1], len(name), 0 if local else len(extra))

        if "shares" not in e:
            out += struct.pack("<I", 0x04034B50) + common(True) + name + packed
        directory += (struct.pack("<IH", 0x02014B50, (3 << 8) | 20) + common(False)
                      + struct.pack("<HHHII", 0, 0, 0, e.get("mode", 0) << 16, offsets[-1]) + name + extra)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), len(out), 0)
    return out + directory + end


def plain_zip(files, method=zipfile.ZIP_DEFLATED):
    with tempfile.TemporaryFile() as f:
        with zipfile.ZipFile(f, "w", method) as archive:
            for name, data in files:
                # A fixed time keeps the seeds the same from run to run.
                archive.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, method)
        f.seek(0)
        return f.read()


def zip_seeds():
    bvh = converted("in.bvh", BVH, "bvh")["out.bvh"]
    obj = converted("in.obj", OBJ, "obj", (("quad.mtl", MTL),))
    zeros = bytes(1 << 19)
    return {
        "bvh_deflated": plain_zip([("walk.bvh", bvh)]),
        "bvh_stored": plain_zip([("walk.bvh", bvh)], zipfile.ZIP_STORED),
        "obj_in_folders": plain_zip([("notes.txt", b"see the mesh"), ("mesh/out.obj", obj["out.obj"]),
                                     ("mesh/out.mtl", obj["out.mtl"])]),
        "names_that_climb": plain_zip([("../../up.bvh", bvh), ("/abs/walk.bvh", bvh), ("C:\\d\\w.bvh", bvh),
                                       ("a/../b/./c.bvh", bvh)]),
        "nested_zip": plain_zip([("inner.zip", plain_zip([("walk.bvh", bvh)])), ("walk.bvh", bvh)]),
        "link_then_file": hostile_zip([{"name": "up", "data": b"..", "mode": 0o120777},
                                       {"name": "up/walk.bvh", "data": bvh, "deflate": True}]),
        "entries_overlap": hostile_zip([{"name": "walk.bvh", "data": bvh, "deflate": True},
                                        {"name": "swap.bvh", "data": bvh, "deflate": True, "shares": 0}]),
        # One local header under every entry, its packed size padded to a
        # hundredth of what it inflates to: each entry alone looks harmless.
        "overlap_bomb": hostile_zip([{"name": "z%d.bin" % i, "data": zeros, "deflate": True,
                                      "padding": len(zeros) // 100 + 1 - len(deflated(zeros)),
                                      **({"shares": 0} if i else {})} for i in range(6)]),
        "many_small_bombs": hostile_zip([{"name": "z%d.bin" % i, "data": zeros, "deflate": True} for i in range(4)]),
        "size_lies": hostile_zip([{"name": "walk.bvh", "data": bvh, "deflate": True, "size": 10}]),
        "wide_sizes_wrap": hostile_zip([{"name": "walk.bvh", "data": bvh},
                                        {"name": "big.bin", "data": b"", "wide": True,
                                         "size": (1 << 64) - len(bvh), "packed": 0}]),
    }


# ---- .pc2 headers ---------------------------------------------------------------------

def pc2(version=1, points=2, start=1.0, rate=1.0, samples=2, signature=b"POINTCACHE2\0", body=True):
    header = signature + struct.pack("<iiffi", version, points, start, rate, samples)
    if body:
        header += b"".join(struct.pack("<3f", i, i + 1, i + 2) for i in range(max(points, 0) * max(samples, 0)))
    return header


def pc2_seeds():
    with tempfile.TemporaryDirectory() as folder:
        manager = ozm.OzmManager.Create()
        try:
            cache = ozm.OzmCache.Create(manager, "cache")
            cache.SetCacheFileFormat(ozm.OzmCache.EFileFormat.eDexmoPointCacheV2)
            path = os.path.join(folder, "written.pc2")
            cache.SetCacheFileName("written.pc2", path)
            assert cache.OpenFileForWrite(ozm.OzmCache.EVCFileCount.eVCOneFile, 30.0, "points",
                                          ozm.OzmCache.EVCBinaryFormat.eVCC)
            assert cache.CloseFile()
        finally:
            manager.Destroy()
        written = open(path, "rb").read()
    return {
        "written_by_cache": written,
        "two_points": pc2(),
        "any_twelfth_byte": pc2(signature=b"POINTCACHE2X"),
        "nan_start": pc2(start=math.nan),
        "version_2": pc2(version=2),
        "rate_zero": pc2(rate=0.0),
        "rate_nan": pc2(rate=math.nan),
        "negative_points": pc2(points=-1),
        "huge_counts": pc2(points=0x7FFFFFFF, samples=0x7FFFFFFF, body=False),
        "short_header": pc2(body=False)[:28],
    }


def main(corpus):
    for target, seeds in (("zip", zip_seeds()), ("cache_pc2", pc2_seeds())):
        folder = os.path.join(corpus, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
