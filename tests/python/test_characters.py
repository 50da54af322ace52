import pytest

import ozm
from ozm import OzmCharacter, OzmCharacterLink, OzmConstraint, OzmNode, OzmObject, OzmVector4

C = OzmCharacter
G = C.EGroupId
N = C.ENodeId


def vec(v):
    return [v[i] for i in range(4)]


def test_creation_and_class(manager):
    c = C.Create(manager, "c")
    assert type(c) is C and c.GetConstraintType() is OzmConstraint.EType.eCharacter
    assert c.GetClassId() == C.ClassId and C.ClassId.GetName() == "OzmCharacter"
    assert C.Create(None, "c") is None
    assert type(C.Create(OzmObject.Create(manager, "container"), "inner")) is C
    with pytest.raises(TypeError):
        C()
    with pytest.raises(AttributeError):
        c.ClassId = ozm.OzmClassId()


def test_enumerations_are_reached_through_their_types():
    assert len(N.__members__) == 202 and N.eNodeIdCount.value == 241 and N.eRightCollarExtra.value == 200
    assert C.EAutoUser.eParamModeAuto2.value == 0 and C.EOffAutoUser.eParamModeAuto.value == 1
    assert C.EContactBehaviour.eContactBehaviorCount.value == 3
    assert C.EPropertyUnit.ePropertyReal.value == 6
    assert not hasattr(C, "eHips")


@pytest.mark.parametrize("call, expected", [
    (lambda: C.GetCharacterGroupCount(G.eGroupRoll), 56),
    (lambda: C.GetCharacterGroupCount(G.eGroupSpecial), 1),
    (lambda: C.GetCharacterGroupElementByIndex(G.eGroupBase, 1), N.eLeftHip),
    (lambda: C.GetCharacterGroupNameByIndex(G.eGroupBase, 1), "LeftUpLeg"),
    (lambda: C.GetCharacterNodeIdFromNodeName("LeftUpLeg"), (True, N.eLeftHip)),
    (lambda: C.GetCharacterNodeIdFromNodeName("leftupleg"), (False, None)),
    (lambda: C.GetCharacterNodeIdFromNodeName("Reference"), (True, N.eReference)),
    (lambda: C.GetCharacterGroupIndexByElement(N.eReference), (False, None, -1)),
    (lambda: C.GetCharacterGroupIndexByElement(N.eNeck1), (True, G.eGroupNeck, 0)),
    (lambda: C.GetCharacterGroupVersionByElement(N.eReference), (True, 4000)),
    (lambda: C.GetCharacterGroupVersionByElement(N.eLeftHand), (True, 4500)),
    (lambda: C.GetCharacterGroupVersionByElement(N.eLeftUpLegRoll), (True, 4600)),
    (lambda: C.GetCharacterGroupVersionByElement(N(241)), (False, -1)),
    (lambda: C.GetCharacterNodeNameFromNodeId(N.eReference), (True, b"Reference")),
    (lambda: C.GetCharacterNodeNameFromNodeId(N(241)), (False, None)),
    (lambda: C.FindCharacterGroupIndexByName("Neck1", False), (True, G.eGroupNeck, 0)),
    # Without a group to pass, the forced search covers every group.
    (lambda: C.FindCharacterGroupIndexByName("Neck1", True), (True, G.eGroupNeck, 0)),
    (lambda: C.FindCharacterGroupIndexByName("neck1", True), (False, None, -1)),
    # Arguments outside the table give defined answers.
    (lambda: C.GetCharacterGroupCount(G.eGroupIdCount), 0),
    (lambda: C.GetCharacterGroupElementByIndex(G.eGroupIdCount, 0), N(-1)),
    (lambda: C.GetCharacterGroupElementByIndex(G.eGroupRoll, 56), N(-1)),
    (lambda: C.GetCharacterGroupNameByIndex(G.eGroupRoll, -1), None),
    (lambda: C.GetCharacterGroupVersionByIndex(G.eGroupIdCount, 0), -1),
], ids=["roll-count", "special-count", "element", "name", "id-of-name", "id-of-lower-case", "id-of-reference",
        "group-of-reference", "group-of-neck1", "version-of-reference", "version-of-left-hand",
        "version-of-roll-ex", "version-of-241", "name-of-reference", "name-of-241", "find-neck1",
        "find-neck1-forced", "find-lower-case", "count-outside", "element-outside-group", "element-past-count",
        "name-before-first", "version-outside"])
def test_group_lookups(call, expected):
    assert call() == expected


def test_ids_without_member_cross_as_members_made_on_demand():
    leaf = C.GetCharacterGroupElementByIndex(G.eGroupRoll, 16)
    assert isinstance(leaf, N) and leaf.value == 201 and leaf.name == "201"
    assert leaf is N(201)
    assert C.GetCharacterNodeNameFromNodeId(leaf) == (True, b"LeafLeftUpLegRoll1")
    assert C.GetCharacterGroupVersionByElement(leaf) == (True, 2016500)
    assert C.GetCharacterNodeIdFromNodeName("LeafRightForeArmRoll5") == (True, N(240))


def test_property_attributes(manager):
    c = C.Create(manager, "c")
    assert c.Weight is c.Weight
    assert c.RightForeArmExRoll.GetName() == "RightForeArmRollEx"
    assert not hasattr(c, "RightForeArmRollEx") and not hasattr(c, "LeafLeftUpLegRoll1")
    assert c.ScaleCompensationMode.Get() is C.EOffAutoUser.eParamModeAuto
    assert c.DisplacementMemoryMode.Get() is C.EAutoUser.eParamModeAuto2
    assert c.Posture.Get() is C.EPostureMode.ePostureBiped
    assert c.PullIterationCount.Get() == 10 and c.LeftLegRollEx.Get() == 80
    assert c.FindProperty("LeafLeftUpLegRoll1").IsValid()
    assert c.FindProperty("HipsLink").GetUserTag() == 1000
    with pytest.raises(AttributeError):
        c.Weight = c.Lock
    # Equal values compare equal, whatever the objects.
    other = C.Create(manager, "other")
    assert c == other and not (c != other)
    c.Damping.Set(5.0)
    assert c != other
    assert (c == 1) is False


def test_input(manager):
    c = C.Create(manager, "c")
    c2 = C.Create(manager, "c2")
    assert c.GetInputType() is C.EInputType.eInputStancePose and c.GetInputObject() is None
    c.SetInput(C.EInputType.eInputActor, c2)
    c.SetInput(C.EInputType.eInputCharacter, None)
    c.SetInput(C.EInputType.eInputCharacter)
    assert c.GetInputType() is C.EInputType.eInputStancePose
    c.SetInput(C.EInputType.eInputCharacter, c2)
    assert c.GetInputType() is C.EInputType.eInputCharacter and c.GetInputObject() is c2


def test_links(manager):
    c = C.Create(manager, "c")
    node = OzmNode.Create(manager, "n")
    assert c.GetCharacterLink(N.eHips) is False
    link = OzmCharacterLink()
    link.mNode = node
    link.mOffsetT = OzmVector4(1, 2, 3, 1)
    assert c.SetCharacterLink(N.eHips, link) is True
    assert c.FindProperty("HipsLink").GetSrcObject(0) is node
    out = OzmCharacterLink()
    assert c.GetCharacterLink(N.eHips, out) is True
    assert out.mNode is node and vec(out.mOffsetT) == [1, 2, 3, 1]
    assert c.SetCharacterLink(N(241), link) is False and c.GetCharacterLink(N(241), out) is False
    with pytest.raises(TypeError):
        c.SetCharacterLink(N.eHips, None)


def test_link_values():
    link = OzmCharacterLink()
    assert link.mNode is None and link.mTemplateName.Buffer() == ""
    assert vec(link.mOffsetT) == [0, 0, 0, 1] and vec(link.mOffsetS) == [1, 1, 1, 1]
    assert link.mAxisLen == 1.0 and link.mRotOrder == 0 and link.mHasRotSpace is False
    assert not link.mRLimits.GetMinXActive() and not link.mRLimits.GetMaxZActive()

    # Views change the link in place; assignment copies into the member.
    view = link.mOffsetT
    assert view is link.mOffsetT
    view.Set(4, 5, 6, 1)
    assert vec(link.mOffsetT) == [4, 5, 6, 1]
    link.mOffsetT = OzmVector4(7, 8, 9, 1)
    assert vec(view) == [7, 8, 9, 1]
    link.mTemplateName = "T"
    link.mHasRotSpace = 5
    link.mRotOrder = 3
    with pytest.raises(OverflowError):
        link.mRotOrder = 2 ** 40
    with pytest.raises(TypeError):
        link.mOffsetR = None
    assert link.mHasRotSpace is True and link.mRotOrder == 3

    copy = OzmCharacterLink(link)
    assert vec(copy.mOffsetT) == [7, 8, 9, 1] and copy.mTemplateName.Buffer() == "T" and copy.mRotOrder == 3
    copy.Reset()
    assert vec(copy.mOffsetT) == [0, 0, 0, 1] and link.mRotOrder == 3


def test_link_of_a_destroyed_node_reads_none(manager):
    c = C.Create(manager, "c")
    node = OzmNode.Create(manager, "n")
    set_by_script = OzmCharacterLink()
    set_by_script.mNode = node
    c.SetCharacterLink(N.eHead, set_by_script, False)
    filled = OzmCharacterLink()
    assert c.GetCharacterLink(N.eHead, filled)
    copied = OzmCharacterLink(filled)
    node.Destroy()
    assert set_by_script.mNode is None and filled.mNode is None and copied.mNode is None
    again = OzmCharacterLink()
    assert c.GetCharacterLink(N.eHead, again) is False
    set_by_script.mNode = None
    assert set_by_script.mNode is None


def test_reset(manager):
    c = C.Create(manager, "c")
    link = OzmCharacterLink()
    link.mTemplateName = "T"
    c.SetCharacterLink(N.eLeftHip, link)
    c.Reset()
    assert c.GetCharacterLink(N.eLeftHip) is False


def test_committed_tables_match_their_generator():
    import importlib.util
    import pathlib
    root = pathlib.Path(__file__).resolve().parents[2]
    location = importlib.util.spec_from_file_location("gen_character_tables", root / "scripts" / "gen_character_tables.py")
    gen = importlib.util.module_from_spec(location)
    location.loader.exec_module(gen)
    groups, props, legacy = gen.groups(), gen.properties(), gen.legacy()
    folder = root / "src" / "animation" / "character"
    assert (folder / "character_tables.inc").read_text() == gen.write_tables(groups, props, legacy)
    assert (folder / "character_property_members.inc").read_text() == gen.write_members(props)
    sip = (root / "python" / "sip" / "animation" / "character.sip").read_text()
    assert "\n".join(gen.sip_attributes(props)) in sip
