"""Version-5 records as Python meets them: the scene of a character pose in
a file written for "OZM201200" travels as version-5 records and comes back."""

import re

import ozm
import pytest
from ozm import OzmCharacterPose, OzmNode, OzmScene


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
