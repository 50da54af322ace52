"""Compressed arrays of a saved binary file are plain zlib streams: Python's
zlib inflates every one of them to the bytes that the same save without
compression stores for that array, large arrays (made in blocks by several
threads) and small ones alike, and the file loads back."""

import struct
import zlib

import pytest

import ozm
from ozm import OzmExporter, OzmImporter, OzmIOSettings, OzmMesh, OzmNode, OzmScene

M = ozm.OzmLayerElement.EMappingMode
SIDE = 160  # 25,921 points: their coordinates span several blocks


def build_grid(manager):
    scene = OzmScene.Create(manager, "Scene")
    mesh = OzmMesh.Create(scene, "grid")
    node = OzmNode.Create(scene, "grid")
    node.SetNodeAttribute(mesh)
    scene.GetRootNode().AddChild(node)
    row = SIDE + 1
    mesh.InitControlPoints(row * row)
    for y in range(row):
        for x in range(row):
            mesh.SetControlPointAt(ozm.OzmVector4(x * 0.5, y * 0.25, (x * y) % 7, 0), y * row + x)
    for y in range(SIDE):
        for x in range(SIDE):
            mesh.BeginPolygon()
            for corner in (y * row + x, y * row + x + 1, (y + 1) * row + x + 1, (y + 1) * row + x):
                mesh.AddPolygon(corner)
            mesh.EndPolygon()
    layer = mesh.GetLayer(mesh.CreateLayer())
    normals = ozm.OzmLayerElementNormal.Create(mesh, "")
    normals.SetMappingMode(M.eByControlPoint)
    direct = normals.GetDirectArray()
    for i in range(row * row):
        direct.Add(ozm.OzmVector4(0, (i % 3) * 0.5, 1, 0))
    layer.SetNormals(normals)
    return scene


def save(manager, scene, path, compress):
    settings = OzmIOSettings.Create(manager, "out")
    settings.SetBoolProp("Export|AdvOptGrp|Ozm|Compress_Arrays", compress)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 0, settings)
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert ok, message


ELEMENT = {"b": 1, "c": 1, "i": 4, "f": 4, "l": 8, "d": 8}
SCALAR = {"C": 1, "Z": 1, "Y": 2, "I": 4, "F": 4, "L": 8, "D": 8}


def arrays(data):
    """(field, code, count, encoding, stored bytes) of every array value in
    the file, in file order, by an independent walk of the record tree."""
    width = 8 if struct.unpack_from("<I", data, 23)[0] >= 7500 else 4
    unsigned = "<Q" if width == 8 else "<I"
    found = []

    def block(at, limit):
        while at < limit:
            end, count, length = (struct.unpack_from(unsigned, data, at + i * width)[0] for i in range(3))
            if end == 0:
                return
            name_length = data[at + 3 * width]
            name = data[at + 3 * width + 1 : at + 3 * width + 1 + name_length].decode("latin-1")
            value = list_start = at + 3 * width + 1 + name_length
            for _ in range(count):
                code = chr(data[value])
                if code in ELEMENT:
                    elements, encoding = struct.unpack_from("<IB", data, value + 1)
                    high = int.from_bytes(data[value + 6 : value + 9], "little")
                    size = struct.unpack_from("<I", data, value + 9)[0] | (high << 32)
                    found.append((name, code, elements, encoding, data[value + 13 : value + 13 + size]))
                    value += 13 + size
                elif code in SCALAR:
                    value += 1 + SCALAR[code]
                else:
                    assert code in "SR", code
                    value += 5 + struct.unpack_from("<I", data, value + 1)[0]
            if list_start + length < end:
                block(list_start + length, end)
            at = end

    block(27, len(data))
    return found


def test_zlib_inflates_every_compressed_array_to_the_uncompressed_bytes(manager, tmp_path):
    scene = build_grid(manager)
    save(manager, scene, tmp_path / "plain.ozm", False)
    save(manager, scene, tmp_path / "packed.ozm", True)
    plain = arrays((tmp_path / "plain.ozm").read_bytes())
    packed = arrays((tmp_path / "packed.ozm").read_bytes())

    assert [a[:3] for a in packed] == [a[:3] for a in plain]
    assert all(a[3] == 0 for a in plain)
    compressed = [a for a in packed if a[3] == 1]
    sizes = [len(a[4]) for a in plain if len(a[4]) >= 1024]
    assert len(compressed) == len(sizes) >= 3
    # The coordinates and normals span several blocks of 256 KiB each.
    assert max(sizes) > 2 * 262144
    for (name, code, count, encoding, stored), raw in zip(packed, plain):
        if encoding == 1:
            assert zlib.decompress(stored) == raw[4], name
            assert len(raw[4]) == count * ELEMENT[code]
        else:
            assert stored == raw[4], name

    loaded = ozm.OzmManager.Create()
    try:
        loaded_scene = OzmScene.Create(loaded, "")
        importer = OzmImporter.Create(loaded, "")
        assert importer.Initialize(str(tmp_path / "packed.ozm"), -1) and importer.Import(loaded_scene)
        assert not importer.GetStatus().Error(), importer.GetStatus().GetErrorString()
        criteria = ozm.OzmCriteria.ObjectType(OzmMesh.ClassId)
        mesh = loaded_scene.GetSrcObject(criteria, 0)
        row = SIDE + 1
        assert mesh.GetControlPointsCount() == row * row
        assert list(mesh.GetControlPointAt(row * row - 1))[:3] == [SIDE * 0.5, SIDE * 0.25, (SIDE * SIDE) % 7]
        assert mesh.GetPolygonVertices()[-4:] == [(SIDE - 1) * row + SIDE - 1, (SIDE - 1) * row + SIDE,
                                                  SIDE * row + SIDE, SIDE * row + SIDE - 1]
    finally:
        loaded.Destroy()
