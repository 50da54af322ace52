"""Version-5 records as Python meets them: the scene of a character pose in
a file written for "OZM201200" travels as version-5 records and comes back,
with its skins and user properties as they were; shape records of
version-5 files mend indices naming no point and keep their mesh."""

import re

import ozm
import pytest
from ozm import OzmCharacterPose, OzmNode, OzmScene
from test_native_v6 import CODE, load, save


MODEL_OPTIONS = ["Export|AdvOptGrp|Ozm|Model", "Export|AdvOptGrp|Ozm|Pivot", "Export|AdvOptGrp|Ozm|EMBEDDED"]


def parse_block(text, start):
    """The fields of the block opening at text[start] ("{"), as (name, values, block) tuples."""
    fields = []
    at = start + 1
    # A name with blanks (a property's, in a property block) is quoted.
    pattern = re.compile(r'\s*(?:(\})|([A-Za-z_][\w|]*|"[^"\n]*"):\s*([^{\n]*?)\s*(\{)?\s*\n)')
    while True:
        match = pattern.match(text, at)
        assert match, text[at:at + 80]
        if match.group(1):
            return fields, match.end()
        name, values, opens = match.group(2), match.group(3), match.group(4)
        block = None
        at = match.end()
        if opens:
            block, at = parse_block(text, match.end(4) - 1)
        fields.append((name, values, block))


def find(fields, name):
    return [f for f in fields if f[0] == name]


@pytest.mark.parametrize("writer_id", [0, 1], ids=["binary", "ascii"])
def test_pose_scene_of_an_older_version_travels_as_version5_records(tmp_path, writer_id):
    manager = ozm.OzmManager.Create()
    try:
        scene = OzmScene.Create(manager, "")
        pose = OzmCharacterPose.Create(scene, "stance")
        pose_scene = pose.GetCharacter().GetDocument()
        hips = OzmNode.Create(pose_scene, "Hips")
        pose.GetRootNode().AddChild(hips)
        knee = OzmNode.Create(pose_scene, "Knee")
        hips.AddChild(knee)
        knee.LclTranslation.Set(ozm.OzmDouble3(0.0, -40.5, 2.0))
        # A second knee of the same name: the file's references must tell
        # the two apart, and the read gives both their name back.
        other = OzmNode.Create(pose_scene, "Knee")
        hips.AddChild(other)
        other.LclTranslation.Set(ozm.OzmDouble3(7.0, -40.5, 2.0))

        path = tmp_path / "older.ozm"
        exporter = ozm.OzmExporter.Create(manager, "")
        settings = ozm.OzmIOSettings.Create(manager, "out")
        for option in MODEL_OPTIONS:
            settings.SetBoolProp(option, True)
        assert exporter.Initialize(str(path), writer_id, settings)
        assert exporter.SetFileExportVersion(ozm.OzmString("OZM201200"))
        members_before = scene.GetSrcObjectCount(), pose_scene.GetSrcObjectCount()
        assert exporter.Export(scene), exporter.GetStatus().GetErrorString()
        # The embedded road switches these off for the pose scene and back.
        assert all(settings.GetBoolProp(option, False) for option in MODEL_OPTIONS)
        # The write leaves the scenes as they were.
        assert (scene.GetSrcObjectCount(), pose_scene.GetSrcObjectCount()) == members_before
        assert [hips.GetName(), knee.GetName(), other.GetName()] == ["Hips", "Knee", "Knee"]

        if writer_id == 1:
            text = path.read_text()
            start = text.index("PoseScene:")
            block, _ = parse_block(text, text.index("{", start))
            models = find(block, "Model")
            assert [m[1] for m in models] == ['"Model::Hips"', '"Model::Knee"', '"Model::Knee_ncl1_1"']
            assert find(models[0][2], "Children")[0][1] == '"Model::Knee", "Model::Knee_ncl1_1"'

        loaded = OzmScene.Create(manager, "loaded")
        importer = ozm.OzmImporter.Create(manager, "")
        assert importer.Initialize(str(path), -1)
        assert importer.Import(loaded), importer.GetStatus().GetErrorString()
        poses = [o for o in (loaded.GetSrcObject(i) for i in range(loaded.GetSrcObjectCount()))
                 if type(o) is OzmCharacterPose]
        assert len(poses) == 1
        root = poses[0].GetRootNode()
        assert root.GetChildCount() == 1 and root.GetChild(0).GetName() == "Hips"
        knees = [root.GetChild(0).GetChild(i) for i in range(root.GetChild(0).GetChildCount())]
        assert [k.GetName() for k in knees] == ["Knee", "Knee"]
        assert sorted(tuple(k.LclTranslation.Get()[i] for i in range(3)) for k in knees) == [
            (0.0, -40.5, 2.0), (7.0, -40.5, 2.0)]
    finally:
        manager.Destroy()


# ---- Skins inside character poses -----------------------------------------------------

WEIGHTED = ([0, 1, 2, 3], [0.25, 0.5, 0.75, 1.0])
LINK_AT = (3.0, -2.0, 5.0)


def skinned_pose_scene(manager):
    """A scene whose character pose holds a quad skinned to a bone by one
    cluster of four weighted points, linked where the bone stands."""
    scene = OzmScene.Create(manager, "s")
    root = OzmCharacterPose.Create(scene, "cpose").GetRootNode()
    pose_scene = root.GetScene()
    body = OzmNode.Create(pose_scene, "body")
    root.AddChild(body)
    mesh = ozm.OzmMesh.Create(pose_scene, "bodyMesh")
    body.SetNodeAttribute(mesh)
    mesh.InitControlPoints(4)
    for i, (x, y) in enumerate([(0, 0), (1, 0), (1, 1), (0, 1)]):
        mesh.SetControlPointAt(ozm.OzmVector4(x, y, 0, 1), i)
    mesh.BeginPolygon()
    for i in range(4):
        mesh.AddPolygon(i)
    mesh.EndPolygon()
    bone = OzmNode.Create(pose_scene, "bone")
    root.AddChild(bone)
    skin = ozm.OzmSkin.Create(pose_scene, "skin")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(pose_scene, "cl")
    cluster.SetLink(bone)
    for index, weight in zip(*WEIGHTED):
        cluster.AddControlPointIndex(index, weight)
    link = ozm.OzmAMatrix()
    link.SetT(ozm.OzmVector4(*LINK_AT))
    cluster.SetTransformLinkMatrix(link)
    skin.AddCluster(cluster)
    return scene


def pose_cluster(scene):
    assert scene.GetCharacterPoseCount() == 1
    root = scene.GetCharacterPose(0).GetRootNode()
    body = next(root.GetChild(k) for k in range(root.GetChildCount()) if root.GetChild(k).GetName() == "body")
    return body.GetMesh().GetDeformer(0).GetCluster(0)


def test_a_pose_skin_written_with_its_lists_as_arrays_still_reads(manager, tmp_path):
    # Files written before kept a "Link" field's numbers as array values.
    path = tmp_path / "pose.ozm"
    assert save(manager, skinned_pose_scene(manager), path, 1, version="OZM201200")[0]
    text = path.read_text()
    lists = re.compile(r"^(\s*)(Indexes|Weights|Transform|TransformLink): ([^\n{]+)$", re.M)
    text, count = lists.subn(lambda m: "%s%s: *%d {\n%s\ta: %s\n%s} " % (
        m.group(1), m.group(2), m.group(3).count(",") + 1, m.group(1), m.group(3), m.group(1)), text)
    assert count == 4
    path.write_text(text)
    back, scene, ok, code, message, _ = load(path)
    try:
        assert ok and code == CODE.eSuccess, message
        cluster = pose_cluster(scene)
        assert (list(cluster.GetControlPointIndices()), list(cluster.GetControlPointWeights())) == WEIGHTED
        link = cluster.GetTransformLinkMatrix(ozm.OzmAMatrix())
        assert [link.GetT()[k] for k in range(3)] == list(LINK_AT)
    finally:
        back.Destroy()


# ---- User properties ---------------------------------------------------------------------


@pytest.mark.parametrize("minimum, maximum", [(None, None), (-2.0, None), (None, 8.0), (-2.0, 8.0)],
                         ids=["none", "min", "max", "both"])
def test_user_property_limits_travel_only_where_set(manager, tmp_path, minimum, maximum):
    scene = OzmScene.Create(manager, "outer")
    pose_scene = OzmCharacterPose.Create(scene, "P").GetRootNode().GetScene()
    node = OzmNode.Create(pose_scene, "Plain")
    pose_scene.GetRootNode().AddChild(node)
    prop = ozm.OzmProperty.Create(node, ozm.OzmDouble3DT, "Dir")
    prop.ModifyFlag(ozm.OzmPropertyFlags.EFlags.eUserDefined, True)
    prop.ModifyFlag(ozm.OzmPropertyFlags.EFlags.eAnimatable, True)
    prop.Set(ozm.OzmDouble3(1.0, 2.0, 3.0))
    if minimum is not None:
        prop.SetMinLimit(minimum)
    if maximum is not None:
        prop.SetMaxLimit(maximum)
    path = tmp_path / "limits.ozm"
    assert save(manager, scene, path, 1, version="OZM201200")[0]
    text = path.read_text()
    block = text[text.index('Name: "Dir"'):]
    block = block[:block.index("}")]
    written = {line.split(":")[0].strip() for line in block.splitlines()}
    assert ("Min" in written, "Max" in written) == (minimum is not None, maximum is not None)

    back, loaded_scene, ok, _, message, _ = load(path)
    try:
        assert ok, message
        twin = loaded_scene.GetCharacterPose(0).GetRootNode().GetScene().FindNodeByName("Plain").FindProperty("Dir")
        assert (twin.HasMinLimit(), twin.HasMaxLimit()) == (minimum is not None, maximum is not None)
        if minimum is not None:
            assert twin.GetMinLimit() == minimum
        if maximum is not None:
            assert twin.GetMaxLimit() == maximum
    finally:
        back.Destroy()


# ---- Files of version 5 -------------------------------------------------------------------


def version5_file(tmp_path, body):
    """A version-5 text file holding the quad "quad" (points 0..3) with body
    inside its model record."""
    path = tmp_path / "v5.ozm"
    path.write_text("""; OZM 5.0.0 project file
Model: "Model::quad" {
\tVersion: 194
%s\tGeometryVersion: 123
\tVertices: 0,0,0,1,0,0,1,1,0,0,1,0
\tPolygonVertexIndex: 0,1,2,-4
}
Model: "Model::bone" {
\tVersion: 194
}
""" % body)
    return path


def shape_body(indexes, vertices):
    return '\tShape: "lift" {\n\t\tIndexes: %s\n\t\tVertices: %s\n\t}\n' % (indexes, vertices)


@pytest.mark.parametrize("indexes, vertices, warning, moved", [
    ("2", "0,0,1", "", {2: (1, 1, 1)}),
    ("2,4", "0,0,1,0,0,2", 'Invalid parameter while reading shape indices: shape "lift" names point 4 of 4',
     {2: (1, 1, 1), 0: (0, 0, 2)}),
    ("2", "0,0,1,0,0,2",
     'Invalid shape control points size greater than indices array: shape "lift" holds 2 offsets and 1 indices',
     {2: (1, 1, 1)}),
], ids=["clean", "index-past-points", "surplus-offsets"])
def test_shape_records_mend_bad_indices_and_keep_the_mesh(tmp_path, indexes, vertices, warning, moved):
    back, scene, ok, code, message, _ = load(version5_file(tmp_path, shape_body(indexes, vertices)))
    try:
        assert ok and code == CODE.eSuccess, message
        assert message == warning
        mesh = scene.FindNodeByName("quad").GetMesh()
        target = mesh.GetDeformer(0).GetBlendShapeChannel(0).GetTargetShape(0).GetControlPoints()
        base = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        assert [tuple(round(p[k], 6) for k in range(3)) for p in target] == [
            moved.get(i, point) for i, point in enumerate(base)]
    finally:
        back.Destroy()
