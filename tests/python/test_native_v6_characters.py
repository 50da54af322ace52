"""Version-6 files with characters, control-set plugs and constraints: round
trips equal to the same scene through version 7, the scene an export leaves
exactly as it was, the properties each export version leaves out, and what
version 6 cannot hold of a scene read from version 7."""

import re

import ozm
import pytest
from ozm import OzmNode, OzmScene
from scene_kinds import differences, snapshot, value_of
from test_native_v6 import load, loaded, save  # noqa: F401 (loaded is a fixture)

Node = ozm.OzmCharacter.ENodeId
FLAGS = ozm.OzmPropertyFlags.EFlags
CONSTRAINTS = (ozm.OzmConstraintPosition, ozm.OzmConstraintRotation, ozm.OzmConstraintScale,
               ozm.OzmConstraintParent, ozm.OzmConstraintAim, ozm.OzmConstraintSingleChainIK)

LIMBS = ("LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm")
LEAF_ROLLS = [f"Leaf{limb}Roll{n}" for n in range(1, 6) for limb in LIMBS]
ROLL_EXTRACTION = [f"{limb}RollEx" for limb in LIMBS]
SOLVER_SINGLES = [
    "RealisticShoulder", "CollarStiffnessX", "CollarStiffnessY", "CollarStiffnessZ", "ExtraCollarRatio",
    "LeftLegMaxExtensionAngle", "RightLegMaxExtensionAngle", "LeftArmMaxExtensionAngle",
    "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs", "StretchStopArmsAndLegs", "SnSScaleArmsAndLegs",
    "SnSReachLeftWrist", "SnSReachRightWrist", "SnSReachLeftAnkle", "SnSReachRightAnkle", "SnSScaleSpine",
    "SnSScaleSpineChildren", "SnSSpineFreedom", "SnSReachChestEnd", "SnSScaleNeck", "SnSNeckFreedom",
    "SnSReachHead"]
CHARACTER_SOLVER = (
    [f"{base}{suffix}" for base in ROLL_EXTRACTION for suffix in ("", "Link", "Mode")] + SOLVER_SINGLES
    + [f"{base}{suffix}" for base in LEAF_ROLLS for suffix in ("", "Link", "Mode")]
    + [f"{side}FullRollExtraction" for side in ("LeftLeg", "RightLeg", "LeftArm", "RightArm")])
assert len(CHARACTER_SOLVER) == 171


def node_id(name):
    found, identifier = ozm.OzmCharacter.GetCharacterNodeIdFromNodeName(name)
    assert found, name
    return identifier


def add_node(scene, name, parent=None):
    node = OzmNode.Create(scene, name)
    (parent or scene.GetRootNode()).AddChild(node)
    return node


def build_scene(manager):
    """A rig with a character (links with offsets and a rotation space, a
    template-only link), a control-set plug and every constraint kind with
    sources and weights."""
    scene = OzmScene.Create(manager, "Scene")
    hips = add_node(scene, "hips")
    spine = add_node(scene, "spine", hips)
    head = add_node(scene, "head", spine)
    target = add_node(scene, "target")
    other = add_node(scene, "other")
    up = add_node(scene, "up")

    character = ozm.OzmCharacter.Create(scene, "hero")
    link = ozm.OzmCharacterLink()
    link.mNode = hips
    link.mTemplateName = ozm.OzmString("Hips")
    link.mOffsetT = ozm.OzmVector4(1, 2, 3)
    link.mOffsetR = ozm.OzmVector4(0, 45, 0)
    link.mOffsetS = ozm.OzmVector4(2, 2, 2)
    link.mParentROffset = ozm.OzmVector4(5, 0, 0)
    assert character.SetCharacterLink(Node.eHips, link)
    spaced = ozm.OzmCharacterLink()
    spaced.mNode = spine
    spaced.mHasRotSpace = True
    spaced.mPreRotation = ozm.OzmVector4(10, 0, 0)
    spaced.mPostRotation = ozm.OzmVector4(0, 0, 20)
    spaced.mRotOrder = 2
    spaced.mAxisLen = 7.5
    spaced.mRLimits.SetMinXActive(True)
    spaced.mRLimits.SetMin(ozm.OzmDouble3(-30, -40, -50))
    spaced.mRLimits.SetMax(ozm.OzmDouble3(30, 40, 50))
    assert character.SetCharacterLink(Node.eWaist, spaced)
    neck = ozm.OzmCharacterLink()
    neck.mNode = head
    assert character.SetCharacterLink(Node.eNeck1, neck)
    template = ozm.OzmCharacterLink()
    template.mTemplateName = ozm.OzmString("floorTemplate")
    assert character.SetCharacterLink(Node.eLeftFloor, template)
    scene.CreateControlSetPlug("plug")
    pose = scene.GetCharacterPose(scene.CreateCharacterPose("stance"))
    pose_hips = OzmNode.Create(pose.GetRootNode().GetScene(), "Hips")
    pose.GetRootNode().AddChild(pose_hips)
    pose_hips.LclTranslation.Set(ozm.OzmDouble3(0, 90, 0))

    position = ozm.OzmConstraintPosition.Create(scene, "position")
    position.SetConstrainedObject(head)
    position.AddConstraintSource(target, 30.0)
    position.AddConstraintSource(other, 70.0)
    for cls in (ozm.OzmConstraintRotation, ozm.OzmConstraintScale):
        constraint = cls.Create(scene, cls.__name__[13:].lower())
        constraint.SetConstrainedObject(spine)
        constraint.AddConstraintSource(target, 50.0)
    parent = ozm.OzmConstraintParent.Create(scene, "parent")
    parent.SetConstrainedObject(other)
    parent.AddConstraintSource(target, 25.0)
    parent.AddConstraintSource(up)
    parent.SetRotationOffset(target, ozm.OzmVector4(1, 2, 3))
    parent.SetTranslationOffset(target, ozm.OzmVector4(4, 5, 6))
    parent.SetTranslationOffset(up, ozm.OzmVector4(-1, -2, -3))
    aim = ozm.OzmConstraintAim.Create(scene, "aim")
    aim.SetConstrainedObject(head)
    aim.AddConstraintSource(target)
    aim.SetWorldUpObject(up)
    ik = ozm.OzmConstraintSingleChainIK.Create(scene, "ik")
    ik.SetFirstJointObject(hips)
    ik.SetEndJointObject(head)
    ik.SetEffectorObject(target)
    ik.AddPoleVectorObject(up, 60.0)
    return scene


def name_of(obj):
    return None if obj is None else obj.GetName()


def link_state(link):
    limits = link.mRLimits
    return {
        "node": name_of(link.mNode),
        "template": str(link.mTemplateName),
        "offsets": [tuple(v[i] for i in range(3)) for v in (link.mOffsetT, link.mOffsetR, link.mOffsetS,
                                                            link.mParentROffset)],
        "rotation space": link.mHasRotSpace and (
            tuple(link.mPreRotation[i] for i in range(3)), tuple(link.mPostRotation[i] for i in range(3)),
            link.mRotOrder, link.mAxisLen, limits.GetMinXActive(), limits.GetMaxXActive(),
            tuple(limits.GetMin()), tuple(limits.GetMax())),
    }


def own_properties(obj):
    """Name -> value of every property but those naming objects."""
    found = {}
    prop = obj.GetFirstProperty()
    while prop.IsValid():
        if prop.GetPropertyDataType().GetType() != ozm.EOzmType.eOzmReference:
            found[str(prop.GetHierarchicalName())] = value_of(prop)
        prop = obj.GetNextProperty(prop)
    return found


def savable_properties(obj):
    found = set()
    prop = obj.GetFirstProperty()
    while prop.IsValid():
        if not prop.GetFlag(FLAGS.eNotSavable):
            found.add(str(prop.GetHierarchicalName()))
        prop = obj.GetNextProperty(prop)
    return found


def described(scene):
    """Characters, plugs and constraints with what they link, told by names."""
    state = {}
    for i in range(scene.GetSrcObjectCount()):
        obj = scene.GetSrcObject(i)
        if isinstance(obj, ozm.OzmCharacter):
            links = {}
            for value in range(Node.eNodeIdCount.value):
                link = ozm.OzmCharacterLink()
                if obj.GetCharacterLink(Node(value), link) and (link.mNode is not None or str(link.mTemplateName)):
                    links[value] = link_state(link)
            state[("character", obj.GetName())] = links
        elif isinstance(obj, ozm.OzmCharacterPose):
            root = obj.GetRootNode()
            state[("pose", obj.GetName())] = [
                (root.GetChild(j).GetName(), tuple(root.GetChild(j).LclTranslation.Get()))
                for j in range(root.GetChildCount())]
        elif isinstance(obj, ozm.OzmControlSetPlug):
            state[("plug", obj.GetName())] = True
        elif isinstance(obj, ozm.OzmConstraint):
            sources = [name_of(obj.GetConstraintSource(j)) for j in range(obj.GetConstraintSourceCount())]
            extra = {}
            if isinstance(obj, ozm.OzmConstraintSingleChainIK):
                extra = {"joints": (name_of(obj.GetFirstJointObject()), name_of(obj.GetEndJointObject())),
                         "effector": name_of(obj.GetEffectorObject()),
                         "poles": [name_of(obj.GetPoleVectorObject(j))
                                   for j in range(obj.GetConstraintPoleVectorCount())]}
            if isinstance(obj, ozm.OzmConstraintAim):
                extra = {"up": name_of(obj.GetWorldUpObject())}
            state[(type(obj).__name__, obj.GetName())] = {
                "constrained": name_of(obj.GetConstrainedObject()), "sources": sources,
                "properties": own_properties(obj), **extra}
    return state


def round_trip(manager, scene, path, writer_id, loaded, version=None):
    ok, _, message = save(manager, scene, path, writer_id, version=version)
    assert ok, message
    _, back, ok, _, message, _ = loaded(path)
    assert ok, message
    return back


@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_characters_and_constraints_round_trip_as_through_version_7(manager, tmp_path, loaded, writer_id):
    scene = build_scene(manager)
    expected = described(scene)
    assert {kind for kind, _ in expected} >= {cls.__name__ for cls in CONSTRAINTS} | {"character", "plug", "pose"}
    v6 = described(round_trip(manager, scene, tmp_path / "v6.ozm", writer_id, loaded))
    v7 = described(round_trip(manager, scene, tmp_path / "v7.ozm", writer_id - 3, loaded))
    assert v6 == v7
    assert v6 == expected


def test_constrained_objects_come_back_as_sources_of_the_reference(manager, tmp_path, loaded):
    scene = build_scene(manager)
    back = round_trip(manager, scene, tmp_path / "v6.ozm", 4, loaded)
    aim = next(back.GetSrcObject(i) for i in range(back.GetSrcObjectCount())
               if isinstance(back.GetSrcObject(i), ozm.OzmConstraintAim))
    head = aim.GetConstrainedObject()
    assert head.GetName() == "head"
    assert aim.ConstrainedObject.GetDstObjectCount() == 0
    assert not any(head.GetSrcProperty(i).GetOzmObject() == aim for i in range(head.GetSrcPropertyCount()))


def properties_of_record(text, record):
    """The property names of a record's "Properties60" block in an ASCII file."""
    start = text.index(record)
    block = text[start:text.index("\n\t}", start)]
    return set(re.findall(r'\n\t+Property: "([^"]*)"', block))


def without_pose_scenes(text):
    """The text without the version-5 scenes character poses nest: their
    characters list every solver parameter of that version by name."""
    while "PoseScene:" in text:
        start = text.index("PoseScene:")
        depth, at = 0, text.index("{", start)
        while True:
            depth += {"{": 1, "}": -1}.get(text[at], 0)
            if depth == 0:
                break
            at += 1
        text = text[:start] + text[at + 1:]
    return text


def add_leaf_roll_effector(scene):
    marker = ozm.OzmMarker.Create(scene, "effector")
    marker.SetType(ozm.OzmMarker.EType.eEffectorFK)
    node = add_node(scene, "rig:LeafLeftArmRoll2")
    node.SetNodeAttribute(marker)
    kept = add_node(scene, "rig:LeftArm")
    kept.SetNodeAttribute(ozm.OzmMarker.Create(scene, "kept"))
    return node


HIDDEN_INTEGERS = {"OZM201000": False, "OZM200900": True, "OZM200611": True}


@pytest.mark.parametrize("version", list(HIDDEN_INTEGERS))
def test_export_leaves_the_scene_and_the_file_lacks_what_the_version_hides(manager, tmp_path, version):
    scene = build_scene(manager)
    add_leaf_roll_effector(scene)
    character = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                     if isinstance(scene.GetSrcObject(i), ozm.OzmCharacter))
    # A property the scene keeps to itself stays so, and one of each type
    # the older versions leave out.
    kept = ozm.OzmProperty.Create(character, ozm.OzmStringDT, "SceneOnly")
    kept.ModifyFlag(FLAGS.eNotSavable, True)
    for name, data_type in (("Small", ozm.OzmShortDT), ("Pair", ozm.OzmDouble2DT)):
        prop = ozm.OzmProperty.Create(character, data_type, name)
        prop.ModifyFlag(FLAGS.eUserDefined, True)
    light = ozm.OzmLight.Create(scene, "lamp")
    light.LightType.Set(float(ozm.OzmLight.EType.eArea.value))
    add_node(scene, "lamp").SetNodeAttribute(light)
    hot_spot = ozm.OzmProperty.Create(light, ozm.OzmDoubleDT, "HotSpot")
    hot_spot.Set(12.0)
    light.InnerAngle.Set(33.0)
    # Objects without names, which the file names after their nodes.
    ozm.OzmNull.Create(scene, "")
    mesh = ozm.OzmMesh.Create(scene, "")
    add_node(scene, "body").SetNodeAttribute(mesh)
    mesh.InitControlPoints(3)
    mesh.BeginPolygon()
    for i in range(3):
        mesh.AddPolygon(i)
    mesh.EndPolygon()
    skin = ozm.OzmSkin.Create(scene, "")
    mesh.AddDeformer(skin)
    cluster = ozm.OzmCluster.Create(scene, "")
    cluster.SetLink(add_node(scene, "bone"))
    skin.AddCluster(cluster)

    before = snapshot(scene)
    path = tmp_path / "scene.ozm"
    ok, _, message = save(manager, scene, path, 4, version=version)
    assert ok, message
    # The one change an export makes: the scene's information takes the
    # file's address.
    changed = differences(before, snapshot(scene))
    assert [line for line in changed if "OzmDocumentInfo" not in line] == []
    assert value_of(hot_spot) == 12.0

    text = path.read_text()
    assert '"Deformer::Skin body"' in text and '"SubDeformer::Cluster bone"' in text
    assert re.search(r'"NodeAttribute::NodeAttribute \d+"', text)
    assert (skin.GetName(), cluster.GetName()) == ("", "")
    written = properties_of_record(text, 'Constraint: "Constraint::hero", "Character"')
    names = savable_properties(character)
    assert "SceneOnly" not in names and len(set(CHARACTER_SOLVER) & names) > 150
    integers = {"Small"} if HIDDEN_INTEGERS[version] else set()
    pairs = {"Pair"} if version == "OZM200611" else set()
    assert names - written == (set(CHARACTER_SOLVER) & names) | integers | pairs
    outside = without_pose_scenes(text)
    assert "LeafLeftArmRoll2" not in outside and "Model::effector" not in outside
    assert '"Model::rig:LeftArm"' in text or '"Model::rig::LeftArm"' in text
    plug = properties_of_record(text, 'ControlSetPlug: "ControlSetPlug::plug"')
    assert not plug & set(LEAF_ROLLS)


def test_down_conversion_from_version_7_lists_what_version_6_loses(manager, tmp_path, loaded):
    scene = build_scene(manager)
    character = next(scene.GetSrcObject(i) for i in range(scene.GetSrcObjectCount())
                     if isinstance(scene.GetSrcObject(i), ozm.OzmCharacter))
    character.SnSScaleSpine.Set(42.0)
    leaf = ozm.OzmCharacterLink()
    leaf.mNode = add_node(scene, "leaf")
    assert character.SetCharacterLink(node_id("LeafLeftArmRoll2"), leaf)
    light = ozm.OzmLight.Create(scene, "lamp")
    light.LightType.Set(float(ozm.OzmLight.EType.eArea.value))
    lamp = add_node(scene, "lamp")
    lamp.SetNodeAttribute(light)
    lamp.VisibilityInheritance.Set(False)

    v7 = round_trip(manager, scene, tmp_path / "v7.ozm", 1, loaded)
    v6 = round_trip(manager, v7, tmp_path / "v6.ozm", 4, loaded)
    before, after = described(v7), described(v6)
    hero_before, hero_after = before.pop(("character", "hero")), after.pop(("character", "hero"))
    assert before == after
    assert set(hero_before) - set(hero_after) == {node_id("LeafLeftArmRoll2").value}

    def find(document, cls, name):
        return next(document.GetSrcObject(i) for i in range(document.GetSrcObjectCount())
                    if isinstance(document.GetSrcObject(i), cls) and document.GetSrcObject(i).GetName() == name)

    # The losses: solver properties back at their defaults, the area light a
    # point light, the node's visibility inheritance back on.
    assert find(v7, ozm.OzmCharacter, "hero").SnSScaleSpine.Get() == 42.0
    assert find(v6, ozm.OzmCharacter, "hero").SnSScaleSpine.Get() != 42.0
    assert find(v6, ozm.OzmLight, "lamp").LightType.Get() == ozm.OzmLight.EType.ePoint
    assert find(v6, OzmNode, "lamp").VisibilityInheritance.Get() is True
