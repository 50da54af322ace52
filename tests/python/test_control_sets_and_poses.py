import sys

import pytest

import ozm
from ozm import (OzmAMatrix, OzmCharacter, OzmCharacterLink, OzmCharacterPose, OzmControlSet,
                 OzmControlSetLink, OzmControlSetPlug, OzmEffector, OzmNode, OzmScene, OzmVector4)

N = OzmCharacter.ENodeId
E = OzmEffector.ENodeId
S = OzmEffector.ESetId


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


@pytest.fixture
def control_set(scene):
    character = OzmCharacter.Create(scene, "hero")
    return character.GetControlSet()


def test_effector_names_both_ways():
    assert OzmControlSet.GetEffectorNodeName(E.eHips) == "HipsEffector"
    assert OzmControlSet.GetEffectorNodeName(E.eRightFootExtraFinger) == "RightFootExtraFingerEffector"
    assert OzmControlSet.GetEffectorNodeId("HipsEffector") is E.eHips
    assert OzmControlSet.GetEffectorNodeName(E.eNodeIdCount) is None
    missing = OzmControlSet.GetEffectorNodeId("hipsEffector")
    assert missing.value == -1 and OzmControlSet.GetEffectorNodeId("nothing") is missing
    assert len(E.__members__) == 45 and S.eSetIdCount.value == 15
    assert not hasattr(OzmEffector, "eHips")


def test_new_control_set_and_reset(control_set, scene):
    cs = control_set
    assert cs.GetType() is OzmControlSet.EType.eNone and cs.GetUseAxis()
    assert not cs.GetLockTransform() and not cs.GetLock3DPick()
    cs.SetType(OzmControlSet.EType.eFkIk)
    cs.SetUseAxis(False)
    cs.SetLockTransform(True)
    link = OzmControlSetLink()
    link.mNode = OzmNode.Create(scene, "a")
    assert cs.SetControlSetLink(N.eHips, link)
    cs.Reset()
    assert cs.GetType() is OzmControlSet.EType.eNone and not cs.GetLockTransform()
    assert not cs.GetUseAxis()
    assert not cs.GetControlSetLink(N.eHips)
    with pytest.raises(TypeError):
        cs.SetType(1)


def test_links(control_set, scene):
    cs = control_set
    a, b = OzmNode.Create(scene, "a"), OzmNode.Create(scene, "b")
    assert not cs.GetControlSetLink(N.eHips)
    template_only = OzmControlSetLink()
    template_only.mTemplateName = "Pelvis"
    assert cs.SetControlSetLink(N.eLeftHip, template_only)
    assert cs.GetControlSetLink(N.eLeftHip)
    out = OzmControlSetLink()
    assert cs.GetControlSetLink(N.eLeftHip, out) and out.mTemplateName.Buffer() == "Pelvis" and out.mNode is None

    link = OzmControlSetLink()
    link.mNode = a
    cs.SetControlSetLink(N.eHips, link)
    link.mNode = b
    cs.SetControlSetLink(N.eHips, link)
    assert cs.GetControlSetLink(N.eHips, out) and out.mNode.GetName() == "b"
    # Only b keeps the slot: a can go without touching it.
    a.Destroy()
    assert cs.GetControlSetLink(N.eHips, out) and out.mNode.GetName() == "b"
    assert not cs.SetControlSetLink(N.eNodeIdCount, link)


def test_effectors(control_set, scene):
    cs = control_set
    node = OzmNode.Create(scene, "n")
    effector = OzmEffector()
    assert effector.mShow and effector.mNode is None
    effector.mNode = node
    effector.mShow = False
    assert cs.SetEffector(E.eLeftWrist, effector)
    out = OzmEffector()
    assert cs.GetEffector(E.eLeftWrist, out) and out.mShow is False and out.mNode.GetName() == "n"
    assert cs.SetEffector(E.eLeftWrist, OzmEffector())
    assert not cs.GetEffector(E.eLeftWrist)
    assert not cs.SetEffector(E.eNodeIdCount, effector)

    effector.mShow = 2
    assert effector.mShow is True
    with pytest.raises(TypeError, match="a 'bool' is expected not 'str'"):
        effector.mShow = "yes"
    assert OzmEffector(effector).mShow is True


def test_auxiliary_effectors(control_set, scene):
    cs = control_set
    node = OzmNode.Create(scene, "aux")
    main = OzmEffector()
    main.mNode = node
    cs.SetEffector(E.eHips, main)
    assert cs.GetEffectorAux(E.eHips, S.eDefaultSet) == (False, None)
    assert cs.SetEffectorAux(E.eHips, node)
    found, got = cs.GetEffectorAux(E.eHips)
    assert found and got.GetName() == "aux"
    assert cs.GetEffectorAux(E.eHips, S.eAux2Set) == (False, None)
    assert cs.SetEffectorAux(E.eHips, None, S.eAux1Set)
    assert cs.GetEffectorAux(E.eHips) == (False, None)
    assert not cs.SetEffectorAux(E.eHips, node, S.eSetIdCount)


def test_values_whose_node_went_read_none(control_set, scene):
    node = OzmNode.Create(scene, "gone")
    link, effector = OzmControlSetLink(), OzmEffector()
    link.mNode = node
    control_set.SetControlSetLink(N.eHips, link)
    effector.mNode = node
    filled = OzmControlSetLink()
    assert control_set.GetControlSetLink(N.eHips, filled)
    node.Destroy()
    assert link.mNode is None and effector.mNode is None and filled.mNode is None
    assert OzmControlSetLink(link).mNode is None
    assert not control_set.GetControlSetLink(N.eHips)


NODE_SLOT_VALUES = {"character-link": OzmCharacterLink, "control-set-link": OzmControlSetLink,
                    "effector": OzmEffector}


@pytest.mark.parametrize("value_class", NODE_SLOT_VALUES.values(), ids=NODE_SLOT_VALUES.keys())
def test_reading_or_copying_a_node_slot_holds_no_reference(scene, value_class):
    # Each read used to leak the record of the node last seen: the node's
    # wrapper gained a reference per read and was never freed.
    node = OzmNode.Create(scene, "n")
    value = value_class()
    value.mNode = node
    before = sys.getrefcount(node)
    for _ in range(50):
        assert value.mNode is node
        value_class(value)
    assert sys.getrefcount(node) == before


def test_control_set_goes_with_its_character(scene):
    character = OzmCharacter.Create(scene, "hero")
    cs = character.GetControlSet()
    assert character.GetControlSet() is cs
    # The script keeps only the control set; the character goes by another road.
    del character
    hero = [scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
            if scene.GetSrcObject(i).GetName() == "hero"]
    assert len(hero) == 1
    hero[0].Destroy()
    with pytest.raises(RuntimeError):
        cs.GetUseAxis()
    with pytest.raises(TypeError):
        OzmControlSet()


def test_plug(scene):
    plug = OzmControlSetPlug.Create(scene, "plug")
    assert type(plug) is OzmControlSetPlug and plug.GetClassId() == OzmControlSetPlug.ClassId
    assert plug.UseAxis.Get() and plug.ControlSetType.Get() is OzmControlSet.EType.eNone
    assert plug.UseAxis is plug.UseAxis
    assert OzmControlSetPlug.Create(None, "plug") is None
    assert plug == plug and not (plug != plug)


def test_pose_holds_its_own_character(scene):
    document_character = OzmCharacter.Create(scene, "hero")
    pose = OzmCharacterPose.Create(scene, "stance")
    character = pose.GetCharacter()
    assert character.GetName() == "PoseCharacter"
    assert character.GetUniqueID() != document_character.GetUniqueID()
    assert character.GetDocument().GetUniqueID() != scene.GetUniqueID()
    m = OzmAMatrix()
    before = [m.Get(r, c) for r in range(4) for c in range(4)]
    assert not pose.GetOffset(N.eHips, m)
    assert [m.Get(r, c) for r in range(4) for c in range(4)] == before

    node = OzmNode.Create(scene, "hips")
    pose.GetRootNode().AddChild(node)
    link = OzmCharacterLink()
    link.mNode = node
    link.mOffsetT = OzmVector4(1, 2, 3, 1)
    link.mOffsetR = OzmVector4(0, 90, 0, 1)
    character.SetCharacterLink(N.eHips, link)
    expected = OzmAMatrix()
    expected.SetTRS(OzmVector4(1, 2, 3, 1), OzmVector4(0, 90, 0, 1), OzmVector4(1, 1, 1, 1))
    assert pose.GetOffset(N.eHips, m) and m == expected
    assert pose.GetGlobalPosition(N.eHips, m) and m == node.EvaluateGlobalTransform()
    t, r, s = OzmVector4(), OzmVector4(), OzmVector4()
    assert pose.GetLocalPosition(N.eHips, t, r, s)

    pose.Reset()
    assert pose.GetCharacter().GetName() == "PoseCharacter"
    assert not pose.GetCharacter().GetCharacterLink(N.eHips)


def members(scene, cls):
    return [o for o in (scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())) if type(o) is cls]


@pytest.mark.parametrize("writer_id", [0, 1], ids=["binary", "ascii"])
def test_characters_poses_and_plugs_travel_through_files(manager, scene, tmp_path, writer_id):
    hips = OzmNode.Create(scene, "hips")
    scene.GetRootNode().AddChild(hips)
    character = OzmCharacter.Create(scene, "hero")
    link = OzmCharacterLink()
    link.mNode = hips
    link.mOffsetT = OzmVector4(1, 2, 3, 1)
    link.mHasRotSpace = True
    link.mPreRotation = OzmVector4(0, 0, 30, 1)
    character.SetCharacterLink(N.eHips, link)
    template = OzmCharacterLink()
    template.mTemplateName = "Head"
    character.SetCharacterLink(N.eHead, template)
    pose = OzmCharacterPose.Create(scene, "stance")
    pose_node = OzmNode.Create(pose.GetCharacter().GetDocument(), "Hips")
    pose.GetRootNode().AddChild(pose_node)
    pose_link = OzmCharacterLink()
    pose_link.mNode = pose_node
    pose_link.mTemplateName = "Hips"
    pose.GetCharacter().SetCharacterLink(N.eHips, pose_link)
    OzmControlSetPlug.Create(scene, "plug")

    path = tmp_path / "characters.ozm"
    exporter = ozm.OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id)
    assert exporter.Export(scene), exporter.GetStatus().GetErrorString()

    loaded_manager = ozm.OzmManager.Create()
    try:
        loaded = OzmScene.Create(loaded_manager, "")
        importer = ozm.OzmImporter.Create(loaded_manager, "")
        assert importer.Initialize(str(path), -1) and importer.Import(loaded)
        [back] = members(loaded, OzmCharacter)
        out = OzmCharacterLink()
        assert back.GetCharacterLink(N.eHips, out)
        assert out.mNode.GetName() == "hips" and out.mHasRotSpace
        assert [out.mOffsetT[i] for i in range(3)] == [1, 2, 3]
        assert [out.mPreRotation[i] for i in range(3)] == [0, 0, 30]
        assert back.GetCharacterLink(N.eHead, out) and out.mTemplateName.Buffer() == "Head" and out.mNode is None
        [back_pose] = members(loaded, OzmCharacterPose)
        m = OzmAMatrix()
        assert back_pose.GetGlobalPosition(N.eHips, m)
        assert back_pose.GetRootNode().GetChild(0).GetName() == "Hips"
        assert len(members(loaded, OzmControlSetPlug)) == 1
    finally:
        loaded_manager.Destroy()
