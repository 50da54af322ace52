"""A .3ds file that Assimp writes from an OBJ, read by us: the same meshes,
the same triangles at the same world positions, the same diffuse colours
and the same parent links that Assimp reports for the file itself. Skipped
when the assimp command is missing."""

import json
import shutil
import subprocess

import pytest

import ozm
from ozm import OzmImporter, OzmIOSettings, OzmScene

OBJ = """mtllib in.mtl
o first
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 2
usemtl red
f 1 2 3
f 2 4 3
o second
v 0 0 1
v 3 0 1
v 0 2 1
usemtl blue
f 5 6 7
"""
MTL = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0.2 0.4 1\n"


def rounded(values):
    return tuple(round(v, 4) for v in values)


def assimp_view(path):
    """Per mesh node: (parent name, diffuse, sorted world triangles) as
    Assimp reports the file; the node under its root has parent None."""
    data = json.loads(path.read_text())
    colours = []
    for material in data["materials"]:
        props = {p["key"]: p["value"] for p in material["properties"]}
        colours.append(rounded(props["$clr.diffuse"][:3]))

    def multiply(a, b):
        return [sum(a[4 * r + k] * b[4 * k + c] for k in range(4)) for r in range(4) for c in range(4)]

    view, parents = {}, {}

    def walk(node, parent, matrix):
        matrix = multiply(matrix, node["transformation"])
        # Assimp's own root node holds the file's axes: our top is its place.
        parents[node["name"]] = parent
        for index in node.get("meshes", []):
            mesh = data["meshes"][index]
            v = mesh["vertices"]
            world = []
            for i in range(len(v) // 3):
                p = (v[3 * i], v[3 * i + 1], v[3 * i + 2], 1.0)
                world.append(rounded(sum(matrix[4 * r + k] * p[k] for k in range(4)) for r in range(3)))
            triangles = sorted(tuple(sorted(world[i] for i in face)) for face in mesh["faces"])
            view[node["name"]] = (triangles, colours[mesh["materialindex"]])
        for child in node.get("children", []):
            walk(child, None if parent is None and node is data["rootnode"] else node["name"], matrix)

    identity = [1.0 if r == c else 0.0 for r in range(4) for c in range(4)]
    walk(data["rootnode"], None, identity)
    parents.pop(data["rootnode"]["name"])
    return view, parents


def our_view(path):
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        settings = OzmIOSettings.Create(manager, "in")
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Dexmo_3ds|ReferenceNode", False)
        settings.SetBoolProp("Import|AdvOptGrp|FileFormat|Dexmo_3ds|Rescaling", False)
        importer = OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1, settings)
        assert importer.Import(scene), importer.GetStatus().GetErrorString()
        view, parents = {}, {}
        root = scene.GetRootNode()

        def walk(node):
            for i in range(node.GetChildCount()):
                child = node.GetChild(i)
                parents[child.GetName()] = None if node is root or node.GetName() == root.GetName() else node.GetName()
                mesh = child.GetNodeAttribute()
                if isinstance(mesh, ozm.OzmMesh):
                    matrix = child.EvaluateGlobalTransform()
                    world = [rounded(list(matrix.MultT(mesh.GetControlPointAt(p)))[:3])
                             for p in range(mesh.GetControlPointsCount())]
                    triangles = sorted(
                        tuple(sorted(world[mesh.GetPolygonVertex(f, c)] for c in range(3)))
                        for f in range(mesh.GetPolygonCount()))
                    diffuse = rounded(list(child.GetMaterial(0).Diffuse.Get()))
                    view[child.GetName()] = (triangles, diffuse)
                walk(child)

        walk(root)
        return view, parents
    finally:
        manager.Destroy()


def test_a_file_assimp_writes_reads_as_assimp_reports_it(tmp_path):
    assimp = shutil.which("assimp")
    if not assimp:
        pytest.skip("the assimp command is not installed")
    (tmp_path / "in.obj").write_text(OBJ)
    (tmp_path / "in.mtl").write_text(MTL)
    out = tmp_path / "out.3ds"
    report = tmp_path / "out.assjson"
    subprocess.run([assimp, "export", str(tmp_path / "in.obj"), str(out)], check=True, capture_output=True)
    subprocess.run([assimp, "export", str(out), str(report), "-fassjson"], check=True, capture_output=True)
    theirs, their_parents = assimp_view(report)
    ours, our_parents = our_view(out)
    assert len(theirs) == 2
    assert ours == theirs
    assert our_parents == their_parents
