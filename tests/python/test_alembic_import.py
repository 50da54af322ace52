"""Alembic archives imported through OzmImporter: fixtures from our own
Ogawa writer (tests/support/abc_writer.py) for the reader's edge cases, the
vertex cache reading an archive as format 3, damaged archives in a child
process, and archives written by bpy when it is installed."""

import ctypes
import math
import os
import struct
import sys

import pytest

import ozm
from child_process import child_output

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from abc_writer import Archive  # noqa: E402

QUAD = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]


def import_abc(manager, path):
    scene = ozm.OzmScene.Create(manager, "")
    importer = ozm.OzmImporter.Create(manager, "")
    ok = importer.Initialize(str(path)) and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    return ok, scene, text


def triple(value):
    return tuple(round(float(value[i]), 6) for i in range(3))


def matrix_vals(t=(0, 0, 0), rz=0.0, s=(1, 1, 1)):
    """The 16 values of a matrix op: scale, then a turn about Z, then a move."""
    c, n = math.cos(math.radians(rz)), math.sin(math.radians(rz))
    return [s[0] * c, s[0] * n, 0, 0, -s[1] * n, s[1] * c, 0, 0, 0, 0, s[2], 0, t[0], t[1], t[2], 1]


def span(scene):
    stack = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0)
    local = stack.GetLocalTimeSpan()
    return local.GetStart().Get(), local.GetStop().Get()


def mesh_of(scene, name):
    return scene.GetRootNode().FindChild(name).GetMesh()


def test_abc_row_is_registered(manager):
    registry = manager.GetIOPluginRegistry()
    reader = registry.FindReaderIDByExtension("abc")
    assert reader >= 0
    assert registry.GetReaderFormatDescription(reader) == "Alembic ABC (*.abc)"


def test_empty_top_imports_with_span_zero_and_no_cache(manager, tmp_path):
    ok, scene, _ = import_abc(manager, Archive().write(tmp_path / "empty.abc"))
    assert ok
    assert scene.GetRootNode().GetChildCount() == 0
    assert span(scene) == (0, 0)
    assert scene.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId)) == 0


def test_static_transform_and_mesh_under_a_camera(manager, tmp_path):
    a = Archive()
    x = a.top.xform("Box", [matrix_vals((1, 2, 3), 90, (2, 2, 2))])
    cam = x.child("Cam", "schema=AbcGeom_Camera_v1")
    cam.polymesh("Shape", [QUAD], [0, 1, 2, 3], [4])
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "box.abc"))
    assert ok
    box = scene.GetRootNode().FindChild("Box")
    assert triple(box.LclTranslation.Get()) == (1, 2, 3)
    assert triple(box.LclRotation.Get()) == (0, 0, 90)
    assert triple(box.LclScaling.Get()) == (2, 2, 2)
    # The camera makes nothing: the mesh node hangs under the transform.
    assert box.GetChildCount() == 1 and box.GetChild(0).GetName() == "Shape"
    mesh = box.GetChild(0).GetMesh()
    assert mesh.GetControlPointsCount() == 4 and mesh.GetPolygonCount() == 1
    # A quad in general position is reversed.
    assert [mesh.GetPolygonVertex(0, c) for c in range(4)] == [3, 2, 1, 0]
    assert mesh.GetElementNormal(0) is not None  # generated


@pytest.mark.parametrize("counts,indices,polygons", [
    ([3, 1, 2], [0, 1, 2, 3, 0, 3], [[2, 1, 0], [0, 3]]),
    ([0, 3], [0, 1, 2], [[2, 1, 0]]),
], ids=["one_corner_face_skipped", "empty_face_skipped"])
def test_faces_below_two_corners_are_skipped(manager, tmp_path, counts, indices, polygons):
    a = Archive()
    a.top.polymesh("M", [QUAD], indices, counts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    got = [[mesh.GetPolygonVertex(p, c) for c in range(mesh.GetPolygonSize(p))] for p in range(mesh.GetPolygonCount())]
    assert ok and got == polygons


@pytest.mark.parametrize("counts,indices", [
    ([-3, 3], [0, 1, 2]),
    ([4, 4], [0, 1, 2, 3]),
    ([3], [0, 1, 9]),
    # Quads are checked two at a time: a bad corner in either of them.
    ([4, 4, 4], [0, 1, 2, 3, 0, 1, 2, 4, 0, 1, 2, 3]),
    ([4, 4, 4], [0, -1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3]),
], ids=["negative_count", "counts_past_indices", "index_past_points", "index_past_points_in_second_quad",
        "negative_index_in_first_quad"])
def test_bad_topology_leaves_node_without_mesh(manager, tmp_path, counts, indices):
    a = Archive()
    a.top.polymesh("M", [QUAD], indices, counts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    node = scene.GetRootNode().FindChild("M")
    assert ok and node is not None and node.GetNodeAttribute() is None


def normal_element(scope, values, indices=None):
    p = {"scope": scope, "values": values}
    if indices is not None:
        p["indices"] = indices
    return p


# A quad: 4 points, 4 polygon vertices, 1 polygon; a second triangle keeps
# PV (7), CP (4) and PC (2) apart.
TWO = dict(points=[QUAD], indices=[0, 1, 2, 3, 0, 2, 1], counts=[4, 3])


@pytest.mark.parametrize("scope,n,mapping,reference", [
    ("fvr", 7, "eByPolygonVertex", "eIndexToDirect"),
    ("vtx", 4, "eByControlPoint", "eDirect"),
    ("var", 2, "eByPolygonVertex", "eIndexToDirect"),
    ("uni", 7, None, None),
    ("fvr", 4, None, None),
    ("vtx", 2, None, None),
], ids=["fvr_pv", "vtx_cp", "var_pc", "uniform_generated", "fvr_cp_other_generated", "vtx_pc_other_generated"])
def test_normal_scope_table(manager, tmp_path, scope, n, mapping, reference):
    a = Archive()
    a.top.polymesh("M", TWO["points"], TWO["indices"], TWO["counts"],
                   normals=normal_element(scope, [0, 0, 1] * n))
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "n.abc"))
    normals = mesh_of(scene, "M").GetElementNormal(0)
    assert ok and normals is not None
    if mapping is None:
        # Generated: by control point, one per point.
        assert normals.GetMappingMode() == ozm.OzmLayerElement.EMappingMode.eByControlPoint
        assert normals.GetDirectArray().GetCount() == 4
    else:
        assert normals.GetMappingMode() == getattr(ozm.OzmLayerElement.EMappingMode, mapping)
        assert normals.GetReferenceMode() == getattr(ozm.OzmLayerElement.EReferenceMode, reference)
        assert normals.GetDirectArray().GetCount() == n


def test_face_varying_normals_follow_the_corner_map(manager, tmp_path):
    a = Archive()
    values = [v for i in range(4) for v in (i, 0, 1)]
    a.top.polymesh("M", [QUAD], [0, 1, 2, 3], [4], normals=normal_element("fvr", values))
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "n.abc"))
    normals = mesh_of(scene, "M").GetElementNormal(0)
    # The face was reversed: the corners take the values in reverse.
    assert [normals.GetIndexArray().GetAt(i) for i in range(4)] == [3, 2, 1, 0]


def test_indexed_uvs_on_a_quad(manager, tmp_path):
    a = Archive()
    a.top.polymesh("M", [QUAD], [0, 1, 2, 3], [4],
                   uvs={"scope": "fvr", "values": [0, 0, 1, 0, 1, 1], "indices": [0, 1, 2, 2]})
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "uv.abc"))
    uv = mesh_of(scene, "M").GetElementUV("uv")
    assert ok and uv is not None
    assert uv.GetDirectArray().GetCount() == 3
    assert [uv.GetIndexArray().GetAt(i) for i in range(4)] == [2, 2, 1, 0]


def test_uvs_fewer_than_control_points_are_not_kept(manager, tmp_path):
    a = Archive()
    a.top.polymesh("M", [QUAD + [2, 2, 0]], [0, 1, 2, 3], [4],
                   uvs={"scope": "vtx", "values": [0, 0, 1, 0, 1, 1], "indices": [0, 1, 2, 2, 1]})
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "uv.abc"))
    assert ok and mesh_of(scene, "M").GetElementUV("uv") is None


@pytest.mark.parametrize("counts,indices,kept", [
    ([3, 1], [0, 1, 2, 3], True),
    ([1, 3], [3, 0, 1, 2], False),
], ids=["skipped_face_after_kept", "skipped_face_before_names_corner_3"])
def test_face_varying_values_must_reach_the_corner_map(manager, tmp_path, counts, indices, kept):
    """Three values for the three mesh corners; the corner map names archive
    positions, which go past them when a skipped face comes first."""
    a = Archive()
    a.top.polymesh("M", [QUAD], indices, counts, normals=normal_element("fvr", [0, 0, 1] * 3),
                   uvs={"scope": "fvr", "values": [0, 0, 1, 0, 1, 1], "indices": [0, 1, 2]})
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    normals = mesh.GetElementNormal(0)
    assert ok and mesh.GetPolygonVertexCount() == 3
    modes = ozm.OzmLayerElement.EMappingMode
    assert normals.GetMappingMode() == (modes.eByPolygonVertex if kept else modes.eByControlPoint)  # else generated
    assert (mesh.GetElementUV("uv") is not None) == kept


# Meshes large enough for the conversion to work in slices side by side:
# the results must be those of one pass over the faces. Each face lies on
# consecutive points of a ring of seven, so any three of its corners are in
# general position: a face of three corners or more is reversed, one of two
# kept.
RING = [v for i in range(7) for v in (math.cos(i * math.tau / 7), math.sin(i * math.tau / 7), 0.0)]
LARGE = 300000  # faces


def ring_faces(sizes, faces=LARGE, kept=lambda f: False):
    """Faces around the ring. The kept ones repeat their first corner: with
    no first edge they show no winding and are not reversed."""
    counts = [sizes[f % len(sizes)] for f in range(faces)]
    indices = [(f + (max(j - 1, 0) if kept(f) else j)) % 7 for f, k in enumerate(counts) for j in range(k)]
    return counts, indices


def corner_map(counts, kept=lambda f: False):
    """Mesh corners in order, each as its position in the archive's list."""
    out, s = [], 0
    for f, k in enumerate(counts):
        if k >= 3 and not kept(f):
            out += range(s + k - 1, s - 1, -1)
        elif k >= 2:
            out += range(s, s + k)
        s += k
    return out


def read_array(array, fmt, per_item=1):
    """The items as a flat list of numbers, per_item of fmt each."""
    count = array.GetCount() * per_item
    pointer = array.GetLocked(ozm.OzmLayerElementArray.ELockMode.eReadLock)
    data = ctypes.string_at(int(pointer), struct.calcsize(fmt) * count)
    array.Release()
    return list(struct.unpack("<%d%s" % (count, fmt), data))


def test_large_mesh_skips_and_reverses_faces_as_one_pass(manager, tmp_path):
    counts, indices = ring_faces([3, 1, 4, 0, 2, 5])
    a = Archive()
    a.top.polymesh("M", [RING], indices, counts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    assert ok and mesh.GetPolygonCount() == sum(k >= 2 for k in counts)
    assert [mesh.GetPolygonSize(p) for p in range(mesh.GetPolygonCount())] == [k for k in counts if k >= 2]
    assert mesh.GetPolygonVertices() == [indices[c] for c in corner_map(counts)]


@pytest.mark.parametrize("sizes", [[3, 4, 2, 5, 4], [4]], ids=["mixed", "quads_only"])
def test_large_mesh_elements_follow_the_corner_map(manager, tmp_path, sizes):
    # Quads, taken four corners at a time, among the others; reversed and
    # kept. Quads only: two at a time, kept and reversed side by side.
    kept = lambda f: f % 3 == 1
    counts, indices = ring_faces(sizes, kept=kept)
    n = len(indices)
    uv_indices = [i % 1000 for i in range(n)]
    a = Archive()
    a.top.polymesh("M", [RING], indices, counts,
                   normals=normal_element("fvr", [v for i in range(n) for v in (i, -i, 0.5 * i)]),
                   uvs={"scope": "fvr", "values": [v for i in range(1000) for v in (i, -i)], "indices": uv_indices})
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    corners = corner_map(counts, kept)
    assert mesh.GetPolygonVertices() == [indices[c] for c in corners]
    normals, uv = mesh.GetElementNormal(0), mesh.GetElementUV("uv")
    assert ok and normals.GetReferenceMode() == ozm.OzmLayerElement.EReferenceMode.eIndexToDirect
    assert read_array(normals.GetIndexArray(), "i") == corners
    # Widened four items at a time, and the odd ones left at the end (seven points).
    assert read_array(normals.GetDirectArray(), "d", 4) == [v for i in range(n) for v in (i, -i, 0.5 * i, 1)]
    points = [mesh.GetControlPointAt(i) for i in range(mesh.GetControlPointsCount())]
    ring = struct.unpack("<21f", struct.pack("<21f", *RING))  # as the archive holds them
    assert [[p[j] for j in range(4)] for p in points] == [list(ring[3 * i:3 * i + 3]) + [1] for i in range(7)]
    assert read_array(uv.GetIndexArray(), "i") == [uv_indices[c] for c in corners]
    assert read_array(uv.GetDirectArray(), "d", 2)[1::2] == [-i for i in range(1000)]


@pytest.mark.parametrize("kept_first", [True, False], ids=["skipped_faces_after", "skipped_faces_before"])
def test_large_mesh_corner_map_end_across_slices(manager, tmp_path, kept_first):
    """A run of one-corner faces fills whole slices after (or before) the
    kept ones: one normal per mesh corner reaches the corner map only when
    the skipped corners come after the last kept face."""
    quads, skipped = 1000, LARGE - 1000
    counts = [4] * quads + [1] * skipped if kept_first else [1] * skipped + [4] * quads
    indices = [i % 7 for i in range(sum(counts))]
    a = Archive()
    a.top.polymesh("M", [RING], indices, counts, normals=normal_element("fvr", [0, 0, 1] * (4 * quads)))
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    assert ok and mesh.GetPolygonCount() == quads and mesh.GetPolygonVertexCount() == 4 * quads
    normals = mesh.GetElementNormal(0)
    assert normals.GetReferenceMode() == (ozm.OzmLayerElement.EReferenceMode.eIndexToDirect if kept_first
                                          else ozm.OzmLayerElement.EReferenceMode.eDirect)  # else generated
    if kept_first:
        assert normals.GetDirectArray().GetCount() == 4 * quads


@pytest.mark.parametrize("last_count,last_index", [(-3, 0), (3, 9)],
                         ids=["negative_count_late", "index_past_points_late"])
def test_large_mesh_refused_by_its_last_face(manager, tmp_path, last_count, last_index):
    counts, indices = ring_faces([3])
    counts[-1], indices[-1] = last_count, last_index
    a = Archive()
    a.top.polymesh("M", [RING], indices, counts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    assert ok and scene.GetRootNode().FindChild("M").GetNodeAttribute() is None


@pytest.mark.parametrize("param", ["normals", "uvs"])
@pytest.mark.parametrize("last", [999, 1000], ids=["last_value", "past_values"])
def test_large_mesh_parameter_indices_stay_within_their_values(manager, tmp_path, param, last):
    """1000 values; the last of the indices, read in the last slice, names
    the last value or one past it, which drops the parameter (normals are
    generated instead)."""
    counts, indices = ring_faces([4])
    n = len(indices)
    param_indices = [i % 1000 for i in range(n)]
    param_indices[-1] = last
    normals = normal_element("fvr", [0, 0, 1] * 1000, param_indices if param == "normals" else None)
    if param == "uvs":
        normals = normal_element("fvr", [0, 0, 1] * n)
    uvs = {"scope": "fvr", "values": [0, 0] * 1000,
           "indices": param_indices if param == "uvs" else [i % 1000 for i in range(n)]}
    a = Archive()
    a.top.polymesh("M", [RING], indices, counts, normals=normals, uvs=uvs)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "m.abc"))
    mesh = mesh_of(scene, "M")
    kept = last < 1000
    modes = ozm.OzmLayerElement.EMappingMode
    expected = modes.eByPolygonVertex if kept or param == "uvs" else modes.eByControlPoint  # else generated
    assert ok and mesh.GetElementNormal(0).GetMappingMode() == expected
    assert (mesh.GetElementUV("uv") is not None) == (kept or param == "normals")


def curve_values(node, prop, layer, channel):
    curve = prop.GetCurve(layer, channel)
    if curve is None:
        return None
    return [(curve.KeyGetTime(k).Get(), round(curve.KeyGetValue(k), 4)) for k in range(curve.KeyGetCount())]


def test_translation_only_animation_keeps_one_curve_node(manager, tmp_path):
    a = Archive()
    ts = a.uniform(24.0)
    frames = [matrix_vals((f, 0, 0), 90) for f in range(3)]
    a.top.xform("Mover", frames, ts=ts)
    a.top.xform("Still", [matrix_vals((5, 0, 0))])
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "anim.abc"))
    assert ok
    stack = scene.GetCurrentAnimationStack() or scene.GetSrcObject(
        ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0)
    layer = stack.GetMember(0)
    assert layer.GetName() == "BaseLayer"
    mover = scene.GetRootNode().FindChild("Mover")
    step = 5880000
    assert curve_values(mover, mover.LclTranslation, layer, "X") == [(0, 0.0), (step, 1.0), (2 * step, 2.0)]
    assert mover.LclRotation.GetCurve(layer, "Z") is None
    assert triple(mover.LclRotation.Get()) == (0, 0, 90)
    still = scene.GetRootNode().FindChild("Still")
    assert still.LclTranslation.GetCurve(layer, "X") is None
    assert span(scene) == (0, 2 * step)


def test_acyclic_transform_is_keyed_at_its_own_times(manager, tmp_path):
    a = Archive()
    ts = a.sampling(1.7976931348623157e308 / 32.0, [0.0, 0.5, 2.0])
    a.top.xform("T", [matrix_vals((v, 0, 0)) for v in (0, 1, 4)], ts=ts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "acyclic.abc"))
    layer = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmAnimStack.ClassId), 0).GetMember(0)
    node = scene.GetRootNode().FindChild("T")
    second = 141120000
    assert curve_values(node, node.LclTranslation, layer, "X") == [(0, 0.0), (second // 2, 1.0), (2 * second, 4.0)]


def eccentricity_material(value):
    return [("blinn1", "blinn", {"eccentricity": ("float32", 1, [value])}, [])]


@pytest.mark.parametrize("value,expected", [(0.3, 6.31), (0.02, 300.0), (0.9, 2.15)],
                         ids=["e0.3", "e0.02", "e0.9"])
def test_eccentricity_gives_the_shininess(manager, tmp_path, value, expected):
    a = Archive()
    mats = a.top.child("materials")
    mats.material("shiny", eccentricity_material(value))
    m = a.top.polymesh("M", [QUAD], [0, 1, 2, 3], [4])
    m.assign("/materials/shiny")
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "e.abc"))
    node = scene.GetRootNode().FindChild("M")
    assert ok and node.GetMaterialCount() == 1
    assert node.GetMaterial(0).Shininess.Get() == pytest.approx(expected, abs=0.01)


@pytest.mark.parametrize("file_first", [True, False], ids=["file_before_lambert", "file_after_lambert"])
def test_file_texture_connects_only_when_listed_first(manager, tmp_path, file_first):
    file_node = ("tex", "file", {}, [])
    lambert = ("lam", "lambert", {"color": ("float32", 3, [0.2, 0.3, 0.4])}, [("color", "tex.outColor")])
    a = Archive()
    mats = a.top.child("materials")
    mat = mats.material("mat", [file_node, lambert] if file_first else [lambert, file_node])
    # The texture's name, as a wide string.
    for node in mat.props.children[0].children[0].children:
        if node.name == "tex":
            node.children[1].scalar("fileTextureName", "wstring", [["maps/wood\u00e9.png"]])
    one = a.top.polymesh("A", [QUAD], [0, 1, 2, 3], [4])
    two = a.top.polymesh("B", [QUAD], [0, 1, 2, 3], [4])
    one.assign("/materials/mat")
    two.assign("/materials/mat")
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "t.abc"))
    a_node, b_node = (scene.GetRootNode().FindChild(n) for n in "AB")
    material = a_node.GetMaterial(0)
    assert material is b_node.GetMaterial(0) or material.GetUniqueID() == b_node.GetMaterial(0).GetUniqueID()
    textures = material.Diffuse.GetSrcObjectCount()
    if file_first:
        assert textures == 1 and triple(material.Diffuse.Get()) == (1, 1, 1)
        assert material.Diffuse.GetSrcObject(0).GetFileName().endswith("wood\u00e9.png")
    else:
        assert textures == 0 and triple(material.Diffuse.Get()) == (0.2, 0.3, 0.4)


def test_deforming_mesh_gets_cache_deformers_and_cache_channels(manager, tmp_path):
    a = Archive()
    ts = a.uniform(24.0)
    frames = [[v + f for v in QUAD] for f in range(4)]
    a.top.polymesh("Wave", frames, [0, 1, 2, 3], [4], ts=ts)
    path = a.write(tmp_path / "wave.abc")
    ok, scene, _ = import_abc(manager, path)
    assert ok
    cache = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId), 0)
    assert cache.GetName() == "wave.abcCache"
    mesh = mesh_of(scene, "Wave")
    deformers = [mesh.GetDeformer(i) for i in range(mesh.GetDeformerCount())]
    # Only P changes: one deformer.
    assert [(d.GetName(), d.Channel.Get(), d.Type.Get().value) for d in deformers] == [("Wave", "/Wave[P]", 0)]
    assert cache.OpenFileForRead()
    assert cache.GetChannelIndex("/Wave[P]") == 0
    assert cache.GetChannelSampleCount(0) == (True, 4)
    name = ozm.OzmString()
    assert cache.GetChannelName(0, name) and name.Buffer() == "P"
    cache.CloseFile()


def test_channel_index_reuse_and_object_only_names(manager, tmp_path):
    a = Archive()
    ts = a.uniform(24.0)
    a.top.polymesh("Wave", [[v + f for v in QUAD] for f in range(3)], [0, 1, 2, 3], [4], ts=ts)
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "ch.abc"))
    cache = scene.GetSrcObject(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId), 0)
    assert cache.OpenFileForRead()
    assert cache.GetChannelIndex("/Wave[P]") == 0
    assert cache.GetChannelIndex("/Wave[P]") == 0
    # The constant bounds are no channel: like the object's bare name they
    # map to no property, and that pair has one index.
    assert cache.GetChannelIndex("/Wave[.selfBnds]") == 1
    assert cache.GetChannelIndex("/Wave") == 1
    assert cache.GetChannelIndex("/Nothing") == -1
    assert cache.GetChannelName(1, ozm.OzmString()) is False
    assert cache.GetChannelSampleCount(1) == (False, 0)  # beyond the count
    assert cache.GetChannelCount() == 1
    cache.CloseFile()


HOSTILE = """
import sys
sys.path.insert(0, {support!r})
from abc_writer import Archive
def attempt(data):
    path = {tmp!r} + "/x.abc"
    with open(path, "wb") as f:
        f.write(data)
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    ok = importer.Initialize(path) and importer.Import(scene)
    text = importer.GetStatus().GetErrorString()
    importer.Destroy()
    return ok, text
"""


def sample_archive():
    a = Archive()
    ts = a.uniform(24.0)
    x = a.top.xform("X", [matrix_vals((f, 0, 0)) for f in range(2)], ts=ts)
    x.polymesh("M", [QUAD, [v * 2 for v in QUAD]], [0, 1, 2, 3], [4], ts=ts,
               uvs={"scope": "fvr", "values": [0, 0, 1, 0, 1, 1], "indices": [0, 1, 2, 2]})
    return a


def test_damaged_archives_fail_cleanly(tmp_path):
    support = os.path.join(os.path.dirname(__file__), "..", "support")
    good = sample_archive().bytes()
    script = HOSTILE.format(support=os.path.abspath(support), tmp=str(tmp_path)) + f"""
good = {good!r}
import struct
assert attempt(good)[0]
ok, text = attempt(b"\\x89HDF\\r\\n\\x1a\\n" + b"\\0" * 100)
assert not ok and text.startswith("Invalid or unsupported Alembic archive (HDF5): "), text
ok, text = attempt(b"not an archive at all")
assert not ok and text.startswith("Invalid or unsupported Alembic archive (Unknown): "), text
ok, text = attempt(good[:5] + b"\\0" + good[6:])
assert not ok and text.startswith("Invalid or unsupported Alembic archive (Ogawa): "), text
for cut in range(0, len(good), 5):
    attempt(good[:cut])
for at in range(16, len(good), 3):
    for byte in (0x00, 0xff, 0x80):
        attempt(good[:at] + bytes([byte]) + good[at + 1:])
# A group whose child points back at the root group.
root = struct.unpack_from("<Q", good, 8)[0]
cyclic = bytearray(good)
struct.pack_into("<Q", cyclic, root + 8 + 8 * 2, root)
ok, text = attempt(bytes(cyclic))
assert not ok
print("done")
"""
    assert child_output(script, timeout=600).strip().endswith("done")


def test_nesting_beyond_the_limit_is_refused(manager, tmp_path):
    a = Archive()
    o = a.top
    for i in range(300):
        o = o.child("n%d" % i)
    ok, _, text = import_abc(manager, a.write(tmp_path / "deep.abc"))
    assert not ok and "Invalid or unsupported Alembic archive" in text


SECOND = 141120000


def test_counts_and_times_come_from_transform_ancestors(manager, tmp_path):
    a = Archive()
    top = a.top.xform("Top", [matrix_vals()], ts=a.sampling(1.0, [5.0]))
    middle = top.xform("Middle", [matrix_vals()], ts=a.sampling(1.0, [7.0]))
    middle.polymesh("M", [QUAD], [0, 1, 2, 3], [4], ts=a.sampling(1.0, [10.0]))
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "static.abc"))
    # One sample each: every object takes the topmost transform's times.
    assert ok and span(scene) == (5 * SECOND, 5 * SECOND)


def test_static_mesh_under_animated_transform_keeps_the_cache(manager, tmp_path):
    a = Archive()
    ts = a.uniform(24.0, start=1.0)
    x = a.top.xform("X", [matrix_vals((f, 0, 0)) for f in range(3)], ts=ts)
    x.polymesh("M", [QUAD], [0, 1, 2, 3], [4])
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "carried.abc"))
    assert ok and span(scene) == (SECOND, SECOND + 2 * 5880000)
    assert scene.GetSrcObjectCount(ozm.OzmCriteria.ObjectType(ozm.OzmCache.ClassId)) == 1
    assert scene.GetRootNode().FindChild("X").GetChild(0).GetMesh().GetDeformerCount() == 0


def test_unsupported_objects_only_give_span_zero(manager, tmp_path):
    a = Archive()
    a.top.child("Cam", "schema=AbcGeom_Camera_v1")
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "cam.abc"))
    assert ok and scene.GetRootNode().GetChildCount() == 0 and span(scene) == (0, 0)


def test_several_shader_nodes_assign_the_first(manager, tmp_path):
    a = Archive()
    a.top.child("materials").material("mat", [
        ("one", "lambert", {"color": ("float32", 3, [1, 0, 0])}, []),
        ("two", "phong", {"color": ("float32", 3, [0, 1, 0])}, []),
    ])
    a.top.polymesh("M", [QUAD], [0, 1, 2, 3], [4]).assign("/materials/mat")
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "two.abc"))
    material = scene.GetRootNode().FindChild("M").GetMaterial(0)
    assert ok and triple(material.Diffuse.Get()) == (1, 0, 0)
    element = mesh_of(scene, "M").GetElementMaterial(0)
    assert element.GetMappingMode() == ozm.OzmLayerElement.EMappingMode.eAllSame
    assert element.GetIndexArray().GetAt(0) == 0


def test_assignment_to_a_missing_material_leaves_the_node_bare(manager, tmp_path):
    a = Archive()
    a.top.polymesh("M", [QUAD], [0, 1, 2, 3], [4]).assign("/materials/none")
    ok, scene, _ = import_abc(manager, a.write(tmp_path / "bare.abc"))
    assert ok and scene.GetRootNode().FindChild("M").GetMaterialCount() == 0
