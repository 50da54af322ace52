"""Scene content through native files: every node attribute, poses,
selections and a display layer saved in every form and version and read
back, and the caller's scene left as it was by exports to older versions."""

import re

import ozm
import pytest
from ozm import (OzmDisplayLayer, OzmExporter, OzmImporter, OzmIOSettings, OzmLight, OzmMarker, OzmNode, OzmPose,
                 OzmScene, OzmSelectionNode, OzmSelectionSet, OzmSkeleton)
from scene_kinds import add_scene_content, members, read_back_as, value_of

FORMS = {0: "binary", 1: "ascii", 2: "encrypted"}
OLDER_VERSIONS = ["OZM201900", "OZM201800", "OZM201600", "OZM201400", "OZM201300", "OZM201200", "OZM201100"]


def build_scene(manager):
    return add_scene_content(OzmScene.Create(manager, "Content"))


def save(manager, scene, path, writer_id, version=None):
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id, OzmIOSettings.Create(manager, "out"))
    if version is not None:
        assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    return ok, message


def load(path):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    ok = importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in")) and importer.Import(scene)
    return manager, scene, ok, importer.GetStatus().GetErrorString()


def names(objects):
    return [None if o is None else o.GetName() for o in objects]


def assert_same_property_tree(before, after, prop):
    while prop.IsValid():
        name = str(prop.GetHierarchicalName())
        if not prop.GetFlag(ozm.OzmPropertyFlags.EFlags.eNotSavable):
            twin = after.FindPropertyHierarchical(name)
            assert twin.IsValid(), name
            kind = prop.GetPropertyDataType().GetType()
            if kind == ozm.EOzmType.eOzmReference:
                assert names(twin.GetSrcObject(i) for i in range(twin.GetSrcObjectCount())) == names(
                    prop.GetSrcObject(i) for i in range(prop.GetSrcObjectCount())), name
            elif read_back_as(before, prop) is not None:
                assert value_of(twin) == read_back_as(before, prop), f"{before.GetName()}.{name}"
            elif prop.GetPropertyDataType() != ozm.OzmCompoundDT:
                assert twin.CompareValue(prop), f"{before.GetName()}.{name}"
        assert_same_property_tree(before, after, prop.GetChild())
        prop = prop.GetSibling()


def assert_same_properties(before, after):
    assert_same_property_tree(before, after, before.GetFirstProperty())


def int_list(array):
    return [array.GetAt(i) for i in range(array.GetCount())]


def assert_same_state(before, after):
    """What objects keep outside their properties."""
    if isinstance(before, OzmSkeleton):
        assert after.GetSkeletonType() == before.GetSkeletonType()
    elif isinstance(before, OzmMarker):
        assert after.GetType() == before.GetType()
    elif isinstance(before, OzmNode):
        assert after.GetShadingMode() == before.GetShadingMode()
        attribute = before.GetNodeAttribute()
        if attribute is not None:
            assert after.GetNodeAttribute().GetName() == attribute.GetName()
        assert names(after.GetChild(i) for i in range(after.GetChildCount())) == names(
            before.GetChild(i) for i in range(before.GetChildCount()))
    elif isinstance(before, OzmPose):
        assert after.IsBindPose() == before.IsBindPose()
        assert after.GetCount() == before.GetCount()
        for i in range(before.GetCount()):
            assert after.GetNode(i).GetName() == before.GetNode(i).GetName()
            assert after.GetMatrix(i) == before.GetMatrix(i)
            assert after.IsLocalMatrix(i) == before.IsLocalMatrix(i)
    elif isinstance(before, OzmSelectionNode):
        assert after.GetSelectionObject().GetName() == before.GetSelectionObject().GetName()
        assert after.mIsTheNodeInSet == before.mIsTheNodeInSet
        for attribute in ("mVertexIndexArray", "mEdgeIndexArray", "mPolygonIndexArray"):
            assert int_list(getattr(after, attribute)) == int_list(getattr(before, attribute)), attribute
    if isinstance(before, ozm.OzmCollection):
        assert names(after.GetMember(i) for i in range(after.GetMemberCount())) == names(
            before.GetMember(i) for i in range(before.GetMemberCount()))


WRITTEN_KINDS = (OzmNode, ozm.OzmNodeAttribute, OzmPose, OzmSelectionNode, OzmSelectionSet, OzmDisplayLayer)


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
def test_scene_content_round_trips(manager, tmp_path, writer_id):
    saved = build_scene(manager)
    path = tmp_path / "content.ozm"
    ok, message = save(manager, saved, path, writer_id)
    assert ok, message
    other, loaded, ok, message = load(path)
    try:
        assert ok, message
        before = members(saved)
        after = members(loaded)
        checked = 0
        for key, obj in before.items():
            if not isinstance(obj, WRITTEN_KINDS) or obj == saved.GetRootNode():
                continue
            assert key in after, key
            assert_same_properties(obj, after[key])
            assert_same_state(obj, after[key])
            checked += 1
        assert checked > 30
    finally:
        other.Destroy()


def snapshot(manager, scene, folder):
    """The scene as the current ASCII form writes it, always to the same
    file, creation time left out."""
    path = folder / "snapshot.ozm"
    ok, message = save(manager, scene, path, 1)
    assert ok, message
    text = path.read_text()
    return re.sub(r"CreationTimeStamp:.*?\n\t}\n", "", text, flags=re.S)


@pytest.mark.parametrize("version", OLDER_VERSIONS)
def test_older_versions_load_and_leave_the_scene_unchanged(manager, tmp_path, version):
    scene = build_scene(manager)
    before = snapshot(manager, scene, tmp_path)
    path = tmp_path / f"{version}.ozm"
    ok, message = save(manager, scene, path, 0, version)
    assert ok, message
    assert snapshot(manager, scene, tmp_path) == before
    other, loaded, ok, message = load(path)
    try:
        assert ok, message
        found = members(loaded)
        assert ("OzmPose", "bind") in found and ("OzmSelectionSet", "selection") in found
        light = found[("OzmLight", "lighteArea")]
        expected = OzmLight.EType.ePoint if version == "OZM201100" else OzmLight.EType.eArea
        assert light.LightType.Get() == expected
        # The blend-shape weight travels as a property of its geometry.
        weight = found[("OzmGeometry", "geometry")].FindProperty("smile")
        assert weight.IsValid() == (version == "OZM201100")
        follow = found[("OzmConstraintPosition", "follow")]
        assert follow.GetConstrainedObject().GetName() == "nullNode"
        # Older files hold the spot angles under their older names.
        assert light.InnerAngle.Get() == pytest.approx(20.0)
        assert light.OuterAngle.Get() == pytest.approx(40.0)
    finally:
        other.Destroy()


def test_older_forms_are_in_the_file_not_in_the_scene(manager, tmp_path):
    scene = build_scene(manager)
    path = tmp_path / "old.ozm"
    ok, message = save(manager, scene, path, 1, "OZM201200")
    assert ok, message
    text = path.read_text()
    light_record = text[text.index('"NodeAttribute::lighteSpot"'):]
    light_record = light_record[:light_record.index("\n\t}")]
    assert '"HotSpot"' in light_record and '"Cone angle"' in light_record
    assert '"InnerAngle"' not in light_record and '"OuterAngle"' not in light_record
    # The character's rolls are inverted in the file, not in the scene.
    assert re.search(r'P: "LeftLegRoll", [^\n]*,70\n', text)
    assert members(scene)[("OzmCharacter", "hero")].LeftLegRoll.Get() == 30.0
    light = members(scene)[("OzmLight", "lighteSpot")]
    assert not light.FindProperty("HotSpot").IsValid()
    assert not light.InnerAngle.GetFlag(ozm.OzmPropertyFlags.EFlags.eNotSavable)


@pytest.mark.parametrize("version, placement", [("OZM202000", "top"), ("OZM201100", "top")])
def test_global_settings_placement(manager, tmp_path, version, placement):
    scene = build_scene(manager)
    scene.GetGlobalSettings().SetDefaultCamera("Producer Top")
    path = tmp_path / "settings.ozm"
    ok, message = save(manager, scene, path, 1, version)
    assert ok, message
    text = path.read_text()
    assert text.index("\nGlobalSettings:") < text.index("\nDefinitions:")
    assert "\tGlobalSettings:" not in text
    other, loaded, ok, message = load(path)
    try:
        assert ok, message
        assert str(loaded.GetGlobalSettings().GetDefaultCamera()) == "Producer Top"
    finally:
        other.Destroy()
