"""Version-6 takes: animation saved as legacy channels per take and read
back into stacks and curves, compared with the same scene through version 7;
the take cases older files bring (take files, spans, layer names, offsets);
what a version-7 scene loses on the way down; and hostile take blocks."""

import ozm
import pytest
from child_process import child_output
from ozm import (
    OzmAnimCurve,
    OzmAnimCurveBase,
    OzmAnimCurveDef,
    OzmAnimLayer,
    OzmAnimStack,
    OzmCameraSwitcher,
    OzmImporter,
    OzmIOSettings,
    OzmNode,
    OzmScene,
    OzmTime,
    OzmTimeSpan,
)
from scene_kinds import add_animation
from test_native_v6 import CODE, V7_OF, loaded, save  # noqa: F401 (loaded is a fixture)

Interp = OzmAnimCurveDef.EInterpolationType
Tangent = OzmAnimCurveDef.ETangentMode
Extrapolation = OzmAnimCurveBase.EExtrapolationType
TRANSFORM = ("LclTranslation", "LclRotation", "LclScaling")


def seconds(value):
    time = OzmTime()
    time.SetSecondDouble(value)
    return time


def keyed_curve(scene, name, keys, post=None):
    curve = OzmAnimCurve.Create(scene, name)
    curve.KeyModifyBegin()
    for i, (at, value, set_key) in enumerate(keys):
        set_key(curve, i, seconds(at), value)
    curve.KeyModifyEnd()
    if post is not None:
        curve.SetPostExtrapolation(post)
        curve.SetPostExtrapolationCount(3)
    return curve


KEY_KINDS = (
    lambda c, i, at, v: c.KeySet(i, at, v, Interp.eInterpolationLinear),
    lambda c, i, at, v: c.KeySet(i, at, v, Interp.eInterpolationConstant),
    lambda c, i, at, v: c.KeySet(i, at, v, Interp.eInterpolationCubic, Tangent.eTangentUser, 0.5, -0.25),
    lambda c, i, at, v: c.KeySet(i, at, v, Interp.eInterpolationCubic, Tangent.eTangentBreak, 1.5, -2.0),
)


def animated_scene(manager, takes=("walk", "run fast")):
    """One node keyed in translation, rotation and scaling in each take,
    each take with other keys and one curve repeating after its end."""
    scene = OzmScene.Create(manager, "Scene")
    box = OzmNode.Create(scene, "box")
    scene.GetRootNode().AddChild(box)
    for t, take in enumerate(takes):
        stack = OzmAnimStack.Create(scene, take)
        layer = OzmAnimLayer.Create(scene, "base")
        stack.AddMember(layer)
        for p, prop in enumerate(TRANSFORM):
            node = layer.CreateCurveNode(getattr(box, prop))
            for channel in range(3):
                keys = [(0.5 * k + t, float(k * (channel + 1) + p - t), KEY_KINDS[(k + channel) % 4])
                        for k in range(4)]
                post = Extrapolation.eRepetition if channel == 1 else None
                curve = keyed_curve(scene, f"{take}{p}{channel}", keys, post)
                node.ConnectToChannel(curve, channel)
    scene.ActiveAnimStackName.Set(takes[-1])
    return scene


def stack_of(scene, name):
    for i in range(scene.GetSrcObjectCount()):
        member = scene.GetSrcObject(i)
        if isinstance(member, OzmAnimStack) and member.GetName() == name:
            return member
    return None


def node_of(scene, name):
    for i in range(scene.GetSrcObjectCount()):
        member = scene.GetSrcObject(i)
        if isinstance(member, OzmNode) and member.GetName() == name:
            return member
    return None


def curve_state(curve):
    if curve is None:
        return None
    keys = []
    for i in range(curve.KeyGetCount()):
        interpolation = curve.KeyGetInterpolation(i)
        # Legacy keys give a tangent mode to cubic keys only, the one kind
        # that uses it.
        tangent = curve.KeyGetTangentMode(i) if interpolation == Interp.eInterpolationCubic else None
        keys.append((curve.KeyGetTime(i).Get(), round(curve.KeyGetValue(i), 5), interpolation, tangent,
                     round(curve.KeyGetLeftDerivative(i), 4), round(curve.KeyGetRightDerivative(i), 4)))
    return (keys, curve.GetPreExtrapolation(), curve.GetPostExtrapolation(), curve.GetPostExtrapolationCount())


def animation(scene, takes):
    """Per take, per transform property and channel: the curve's keys with
    their interpolation and tangents, and its extrapolation."""
    box = node_of(scene, "box")
    state = {"current": str(scene.ActiveAnimStackName.Get())}
    for take in takes:
        stack = stack_of(scene, take)
        assert stack is not None, take
        for prop in TRANSFORM:
            node = getattr(box, prop).GetCurveNode(stack)
            state[take, prop] = [curve_state(node.GetCurve(c)) if node else None for c in range(3)]
    return state


@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_takes_round_trip_and_match_version_7(manager, tmp_path, loaded, writer_id):
    takes = ("walk", "run fast")
    scene = animated_scene(manager, takes)
    expected = animation(scene, takes)
    ok, code, message = save(manager, scene, tmp_path / "v6.ozm", writer_id)
    assert (ok, code) == (True, CODE.eSuccess), message
    ok, code, message = save(manager, scene, tmp_path / "v7.ozm", V7_OF[writer_id])
    assert ok, message
    _, v6, ok, code, message, _ = loaded(tmp_path / "v6.ozm")
    assert (ok, code) == (True, CODE.eSuccess), message
    _, v7, ok, _, message, _ = loaded(tmp_path / "v7.ozm")
    assert ok, message
    assert animation(v6, takes) == expected
    assert animation(v6, takes) == animation(v7, takes)


def ascii_text(manager, scene, tmp_path):
    ok, _, message = save(manager, scene, tmp_path / "text.ozm", 4)
    assert ok, message
    return (tmp_path / "text.ozm").read_text()


def test_every_take_is_written_and_a_stack_without_layer_has_no_channels(manager, tmp_path):
    scene = animated_scene(manager, ("first", "second"))
    # A stack without a layer between two animated ones.
    empty = OzmAnimStack.Create(scene, "idle")
    scene.DisconnectSrcObject(empty)
    scene.ConnectSrcObject(empty)
    text = ascii_text(manager, scene, tmp_path)
    takes = text[text.index("Takes:  {"):]
    for name in ("first", "second", "idle"):
        assert f'Take: "{name}"' in takes
    idle = takes[takes.index('Take: "idle"'):]
    assert "Channel" not in idle[:idle.index("\n\t}")]


def test_take_file_names_and_zero_spans_in_the_written_file(manager, tmp_path, loaded):
    scene = OzmScene.Create(manager, "Scene")
    stack = OzmAnimStack.Create(scene, "a take\twith blanks")
    stack.AddMember(OzmAnimLayer.Create(scene, "base"))
    text = ascii_text(manager, scene, tmp_path)
    assert 'FileName: "a_take_with_blanks.tak"' in text
    take = text[text.index('Take: "a take\twith blanks"'):]
    # No animation and no span: the take spans one second.
    assert "LocalTime: 0,46186158000" in take and "ReferenceTime: 0,46186158000" in take
    assert not list(tmp_path.glob("*.tak"))
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(tmp_path / "text.ozm"))
    assert importer.GetTakeInfo(0).mLocalTimeSpan.GetStop().GetSecondDouble() == pytest.approx(1.0)
    importer.Destroy()


def import_with(path, choose, manager):
    """Imports path after choose(importer) edited its takes."""
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, OzmIOSettings.Create(manager, "in"))
    choose(importer)
    ok = importer.Import(scene)
    status = importer.GetStatus()
    result = ok, status.GetCode(), status.GetErrorString()
    importer.Destroy()
    return scene, result


def first_key_times(scene, take):
    node = node_of(scene, "box").LclTranslation.GetCurveNode(stack_of(scene, take))
    return node.GetCurve(0).KeyGetTime(0).GetSecondDouble(), node.GetCurve(0).KeyGetTime(3).GetSecondDouble()


@pytest.mark.parametrize("offset_type, offset, start", [
    ("eAbsolute", 10.0, 10.0),
    ("eRelative", 0.0, 2.0),
    ("eRelative", -1.5, 0.5),
], ids=["absolute", "relative_zero", "relative"])
def test_import_offsets_move_keys_and_span(manager, tmp_path, offset_type, offset, start):
    # The second take's animation starts at one second; this one at two.
    scene = animated_scene(manager, ("a", "b", "late"))
    assert save(manager, scene, tmp_path / "offset.ozm", 3)[0]
    reader_manager = ozm.OzmManager.Create()
    try:
        def choose(importer):
            take = importer.GetTakeInfo(2)
            take.mImportOffsetType = getattr(ozm.OzmTakeInfo.EImportOffsetType, offset_type)
            take.mImportOffset = seconds(offset)

        loaded_scene, (ok, _, message) = import_with(tmp_path / "offset.ozm", choose, reader_manager)
        assert ok, message
        assert first_key_times(loaded_scene, "late") == pytest.approx((start, start + 1.5))
        span = stack_of(loaded_scene, "late").GetLocalTimeSpan()
        assert span.GetStart().GetSecondDouble() == pytest.approx(start)
        # The other takes stay where they were.
        assert first_key_times(loaded_scene, "a") == pytest.approx((0.0, 1.5))
    finally:
        reader_manager.Destroy()


def test_a_deselected_take_is_not_read(manager, tmp_path):
    scene = animated_scene(manager, ("keep", "drop"))
    assert save(manager, scene, tmp_path / "select.ozm", 4)[0]
    reader_manager = ozm.OzmManager.Create()
    try:
        def choose(importer):
            importer.GetTakeInfo(1).mSelect = False

        loaded_scene, (ok, _, message) = import_with(tmp_path / "select.ozm", choose, reader_manager)
        assert ok, message
        assert stack_of(loaded_scene, "keep") is not None
        assert stack_of(loaded_scene, "drop") is None
    finally:
        reader_manager.Destroy()


def rewrite(path, old, new):
    text = path.read_text()
    assert old in text, old
    path.write_text(text.replace(old, new, 1))


@pytest.mark.parametrize("file_name, take_file, description", [
    ("walk.tak", None, "main"),
    ("walk.tak", "walk.tak", "take file"),
    ("../walk.tak", "../walk.tak", "main"),
    ("sub/walk.tak", "sub/walk.tak", "main"),
], ids=["missing", "beside_the_file", "parent_folder", "sub_folder"])
def test_take_files_are_read_only_beside_the_file(manager, tmp_path, loaded, file_name, take_file, description):
    folder = tmp_path / "scene"
    (folder / "sub").mkdir(parents=True)
    scene = animated_scene(manager, ("walk",))
    stack_of(scene, "walk").Description.Set("main")
    path = folder / "walk.ozm"
    assert save(manager, scene, path, 4)[0]
    rewrite(path, 'FileName: "walk.tak"', f'FileName: "{file_name}"')
    if take_file:
        (folder / take_file).write_text('; OZM 6.1.0 project file\nComments: "take file"\n'
                                        'LocalTime: 0,46186158000\nReferenceTime: 0,46186158000\n')
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path))
    assert str(importer.GetTakeInfo(0).mDescription) == description
    importer.Destroy()
    _, read, ok, code, message, _ = loaded(path)
    assert (ok, code, message) == (True, CODE.eSuccess, "")
    # The main file's channels whenever the take file is not read; this
    # take file holds none.
    node = node_of(read, "box").LclTranslation.GetCurveNode(stack_of(read, "walk"))
    if take_file == "walk.tak":
        assert node is None
    else:
        assert node.GetCurve(0).KeyGetCount() == 4


def test_legacy_channel_names_outside_a_transform_group_are_property_names(manager, tmp_path, loaded):
    scene = animated_scene(manager, ("walk",))
    box = node_of(scene, "box")
    prop = ozm.OzmProperty.Create(box, ozm.OzmDoubleDT, "T")
    prop.ModifyFlag(ozm.OzmPropertyFlags.EFlags.eUserDefined, True)
    prop.ModifyFlag(ozm.OzmPropertyFlags.EFlags.eAnimatable, True)
    layer = stack_of(scene, "walk").GetMember(0)
    node = layer.CreateCurveNode(prop)
    node.ConnectToChannel(keyed_curve(scene, "user", [(0.0, 5.0, KEY_KINDS[0]), (1.0, 6.0, KEY_KINDS[0])]), 0)
    path = tmp_path / "names.ozm"
    assert save(manager, scene, path, 4)[0]
    _, read, ok, _, message, _ = loaded(path)
    assert ok, message
    read_box = node_of(read, "box")
    stack = stack_of(read, "walk")
    user = read_box.FindProperty("T").GetCurveNode(stack)
    assert [user.GetCurve(0).KeyGetValue(i) for i in range(2)] == [5.0, 6.0]
    assert read_box.LclTranslation.GetCurveNode(stack).GetCurve(0).KeyGetCount() == 4


# An additive layer under the translation's X channel: 10 throughout.
LAYER_CHANNEL = """LayerType: 1
					LayerChannel: "T" {
						Channel: "X" {
							Default: 10
							KeyVer: 4005
							KeyCount: 2
							Key: 0,10,L,46186158000,10,L
							LayerID: 1
						}
						Channel: "Y" {
							Default: 0
							LayerID: 1
						}
						Channel: "Z" {
							Default: 0
							LayerID: 1
						}
						LayerID: 1
						LayerType: 1
					}"""


@pytest.mark.parametrize("layered, merge, expected, layers", [
    (True, True, (10.0, 10.5, 11.0), 1),
    (True, False, (0.0, 0.5, 1.0), 2),
    (False, True, (0.0, 0.5, 1.0), 1),
], ids=["layered_merged", "layered_kept", "unlayered_merged"])
def test_merging_layers_and_time_warps_bakes_legacy_layers_only_when_asked(manager, tmp_path, loaded, layered,
                                                                          merge, expected, layers):
    scene = OzmScene.Create(manager, "Scene")
    box = OzmNode.Create(scene, "box")
    scene.GetRootNode().AddChild(box)
    stack = OzmAnimStack.Create(scene, "walk")
    stack.AddMember(OzmAnimLayer.Create(scene, "base"))
    stack.GetMember(0).CreateCurveNode(box.LclTranslation).ConnectToChannel(
        keyed_curve(scene, "x", [(0.0, 0.0, KEY_KINDS[0]), (1.0, 1.0, KEY_KINDS[0])]), 0)
    text = ascii_text(manager, scene, tmp_path)
    if layered:
        channel_t = text.index('Channel: "T" {')
        end = text.index("LayerType: 1", channel_t)
        text = text[:end] + LAYER_CHANNEL + text[end + len("LayerType: 1"):]
    path = tmp_path / "layered.ozm"
    path.write_text(text)
    _, read, ok, _, message, _ = loaded(path, {"Import|AdvOptGrp|FileFormat|Ozm|Merge_Layer_and_Timewarp": merge})
    assert ok, message
    stack = stack_of(read, "walk")
    # Merged, the layer lives only in the base curve; kept, it is a layer of its own.
    assert stack.GetMemberCount() == layers
    curve = node_of(read, "box").LclTranslation.GetCurveNode(stack).GetCurve(0)
    assert tuple(curve.Evaluate(seconds(at))[0] for at in (0.0, 0.5, 1.0)) == pytest.approx(expected)
    if not merge:
        # Untouched: the file's two keys.
        assert [(curve.KeyGetTime(i).GetSecondDouble(), curve.KeyGetValue(i)) for i in range(2)] == [
            (0.0, 0.0), (1.0, 1.0)]
        assert curve.KeyGetCount() == 2


def test_down_conversion_from_version_7_loses_only_what_version_6_cannot_hold(manager, tmp_path, loaded):
    scene = OzmScene.Create(manager, "Scene")
    box, curves = add_animation(scene, tmp_path / "beat.wav")
    ok, code, message = save(manager, scene, tmp_path / "down.ozm", 3)
    assert (ok, code) == (True, CODE.eSuccess), message
    _, read, ok, _, message, _ = loaded(tmp_path / "down.ozm")
    assert ok, message
    stack = stack_of(read, "Take 1")
    members = [stack.GetMember(i) for i in range(stack.GetMemberCount())]
    read_box = node_of(read, "box")
    # Kept: the base layer's translation with its keys.
    translation = read_box.LclTranslation.GetCurveNode(stack)
    assert [curve_state(translation.GetCurve(c)) for c in range(3)] == \
        [curve_state(curves[name]) for name in ("auto", "user", "tcb")]
    # Lost: the top layer (rotation and scaling), the audio layer and its
    # clip, and the curves on no property.
    assert [type(m).__name__ for m in members] == ["OzmAnimLayer"]
    assert read_box.LclRotation.GetCurveNode(stack) is None
    kinds = {type(read.GetSrcObject(i)).__name__ for i in range(read.GetSrcObjectCount())}
    assert not kinds & {"OzmAudio", "OzmAudioLayer"}
    names = {read.GetSrcObject(i).GetName() for i in range(read.GetSrcObjectCount())}
    assert "empty" not in names and "constant" not in names


HOSTILE_CHANNEL = """
	Take: "walk" {
		FileName: "walk.tak"
		LocalTime: 0,46186158000
		ReferenceTime: 0,46186158000
		Model: "Model::box" {
			Version: 1.1
			Channel: "Transform" {
				Channel: "T" {
					Channel: "X" {
%s
					}
				}
			}
		}
	}
}
"""


@pytest.mark.parametrize("body", [
    "Default: 0\nKeyVer: 4005\nKeyCount: 2000000000\nKey: 0,1,L",
    "Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,1,L,46186158000",
    "Channel: \"Unknown\" {\nChannel: \"Deeper\" {\nDefault: 1\n}\n}",
    "Default: 0\nKeyVer: 4005\nKeyCount: 1\nKey: ",
], ids=["huge_key_count", "short_keys", "unknown_channels", "cut_key"])
def test_hostile_take_blocks_are_refused_without_crashing(manager, tmp_path, body):
    scene = animated_scene(manager, ("walk",))
    path = tmp_path / "hostile.ozm"
    assert save(manager, scene, path, 4)[0]
    text = path.read_text()
    start = text.index('\tTake: "walk"')
    path.write_text(text[:start] + HOSTILE_CHANNEL % body)
    output = child_output(f"""
import ozm
manager = ozm.OzmManager.Create()
scene = ozm.OzmScene.Create(manager, "")
importer = ozm.OzmImporter.Create(manager, "")
ok = importer.Initialize({str(path)!r}) and importer.Import(scene)
print("done", ok)
""")
    assert "done" in output


# ---- Textures and videos ------------------------------------------------------------


def member(scene, kind, name):
    for i in range(scene.GetSrcObjectCount()):
        found = scene.GetSrcObject(i)
        if isinstance(found, kind) and found.GetName() == name:
            return found
    return None


@pytest.mark.parametrize("writer_id", [3, 4], ids=["binary", "ascii"])
def test_textures_and_their_video_round_trip_with_values_in_their_order(manager, tmp_path, loaded, writer_id):
    Blend = ozm.OzmLayeredTexture.EBlendMode
    image = tmp_path / "wood.png"
    image.write_bytes(b"not really a picture")
    scene = OzmScene.Create(manager, "Scene")
    wood = ozm.OzmFileTexture.Create(scene, "wood")
    wood.SetFileName(str(image))
    wood.SetUVTranslation(ozm.OzmVector2(0.1, 0.2))
    wood.SetUVScaling(ozm.OzmVector2(2.0, 3.0))
    wood.SetCropping(1, 3, 2, 4)  # left, top, right, bottom
    stone = ozm.OzmFileTexture.Create(scene, "stone")
    layered = ozm.OzmLayeredTexture.Create(scene, "layers")
    layered.ConnectSrcObject(wood)
    layered.ConnectSrcObject(stone)
    layered.SetTextureBlendMode(0, Blend(1))
    layered.SetTextureBlendMode(1, Blend(12))
    path = tmp_path / "textures.ozm"
    ok, code, message = save(manager, scene, path, writer_id)
    assert (ok, code) == (True, CODE.eSuccess), message
    _, read, ok, _, message, _ = loaded(path)
    assert ok, message

    twin = member(read, ozm.OzmFileTexture, "wood")
    assert (twin.GetUVTranslation()[0], twin.GetUVTranslation()[1]) == pytest.approx((0.1, 0.2))
    assert (twin.GetUVScaling()[0], twin.GetUVScaling()[1]) == pytest.approx((2.0, 3.0))
    assert (twin.GetCroppingLeft(), twin.GetCroppingRight(), twin.GetCroppingTop(), twin.GetCroppingBottom()) == \
        (1, 2, 3, 4)
    assert twin.GetFileName() == str(image)
    layers = member(read, ozm.OzmLayeredTexture, "layers")
    assert [layers.GetTextureBlendMode(i) for i in range(2)] == [(True, Blend(1)), (True, Blend(12))]
    clips = [read.GetSrcObject(i) for i in range(read.GetSrcObjectCount())
             if isinstance(read.GetSrcObject(i), ozm.OzmVideo)]
    assert [str(clip.GetFileName()) for clip in clips] == [str(image)]


EMBED = {"Export|AdvOptGrp|Ozm|EMBEDDED": True}


def save_texture_scene(manager, folder, writer_id):
    """folder/out/media.ozm, embedding option on, with a texture "wood" of
    folder/source/wood.png: (file, image)."""
    source = folder / "source"
    source.mkdir()
    image = source / "wood.png"
    image.write_bytes(b"the picture's bytes")
    scene = OzmScene.Create(manager, "Scene")
    ozm.OzmFileTexture.Create(scene, "wood").SetFileName(str(image))
    path = folder / "out" / "media.ozm"
    path.parent.mkdir()
    ok, _, message = save(manager, scene, path, writer_id, EMBED)
    assert ok, message
    return path, image


@pytest.mark.parametrize("writer_id, embedded", [(3, True), (4, False)], ids=["binary", "ascii"])
def test_videos_embed_their_media_in_binary_files_only(manager, tmp_path, loaded, writer_id, embedded):
    path, image = save_texture_scene(manager, tmp_path, writer_id)
    if not embedded:
        text = path.read_text()
        video = text[text.index("Video: "):text.index("Texture: ")]
        for field in ("Version:", "OriginalFormat:", "OriginalFilename:", "Content:"):
            assert field not in video
    image.unlink()
    _, read, ok, _, message, _ = loaded(path)
    assert ok, message
    clip = member(read, ozm.OzmVideo, "wood")
    if embedded:
        # Extracted beside the file read, and the clip names the copy.
        extracted = str(clip.GetFileName())
        assert extracted != str(image) and open(extracted, "rb").read() == b"the picture's bytes"
    else:
        assert str(clip.GetFileName()) == str(image)


@pytest.mark.parametrize("writer_id", [3, 0], ids=["v6", "v7"])
def test_embedded_media_go_to_the_extraction_folder_the_options_name(manager, tmp_path, loaded, writer_id):
    path, image = save_texture_scene(manager, tmp_path, writer_id)
    image.unlink()
    chosen = tmp_path / "chosen"
    chosen.mkdir()
    _, read, ok, _, message, _ = loaded(path, {"Import|IncludeGrp|EmbedTexture|ExtractFolder": str(chosen)})
    assert ok, message
    extracted = chosen / "media.ozd" / "wood.png"
    assert extracted.read_bytes() == b"the picture's bytes"
    assert str(member(read, ozm.OzmVideo, "wood").GetFileName()) == str(extracted)
    assert not (tmp_path / "out" / "media.ozd").exists()


def test_a_folder_named_as_media_is_not_embedded(manager, tmp_path, loaded):
    folder = tmp_path / "looks_like.png"
    folder.mkdir()
    scene = OzmScene.Create(manager, "Scene")
    ozm.OzmFileTexture.Create(scene, "odd").SetFileName(str(folder))
    path = tmp_path / "out" / "media.ozm"
    path.parent.mkdir()
    ok, _, message = save(manager, scene, path, 3, EMBED)
    assert ok, message
    _, read, ok, _, message, _ = loaded(path)
    assert ok, message
    assert str(member(read, ozm.OzmVideo, "odd").GetFileName()) == str(folder)
    assert not (tmp_path / "out" / "media.ozd").exists()


# ---- Camera switcher ------------------------------------------------------------------


def switcher_scene(manager):
    """The walk take of animated_scene, and a switcher whose node is keyed
    past the end of the box's keys and hangs under no other node."""
    scene = animated_scene(manager, ("walk",))
    switcher = OzmCameraSwitcher.Create(scene, "switcher")
    node = OzmNode.Create(scene, "Camera Switcher")
    node.SetNodeAttribute(switcher)
    scene.GlobalCameraSettings().SetCameraSwitcher(switcher)
    layer = stack_of(scene, "walk").GetMember(0)
    keys = [(0.0, 1.0, KEY_KINDS[0]), (5.0, 4.0, KEY_KINDS[0])]
    layer.CreateCurveNode(node.LclTranslation).ConnectToChannel(keyed_curve(scene, "switch", keys), 0)
    return scene


def curves_in(scene):
    return sum(isinstance(scene.GetSrcObject(i), OzmAnimCurve) for i in range(scene.GetSrcObjectCount()))


def switcher_keys(scene):
    switcher = scene.GlobalCameraSettings().GetCameraSwitcher()
    assert switcher is not None
    curve_node = switcher.GetNode().LclTranslation.GetCurveNode(stack_of(scene, "walk"))
    return curve_state(curve_node.GetCurve(0)) if curve_node else None


@pytest.mark.parametrize("model_record", [True, False], ids=["with_model_record", "take_block_only"])
def test_switcher_channels_sit_in_the_take_block_and_read_back_once(manager, tmp_path, loaded, model_record):
    scene = switcher_scene(manager)
    expected = switcher_keys(scene)
    text = ascii_text(manager, scene, tmp_path)
    take = text[text.index('\tTake: "walk"'):]
    take = take[:take.index("\n\t}")]
    # The switcher's channels come before the models, in the take's own block;
    # its keys reach past the box's and so does the take's span.
    assert take.index('\t\tChannel: "Transform"') < take.index("\t\tModel: ")
    assert f"LocalTime: 0,{5 * 46186158000}" in take
    path = tmp_path / "text.ozm"
    if not model_record:
        record = take.index('\t\tModel: "Model::Camera Switcher"')
        path.write_text(text.replace(take, take[:record] + take[take.index("\n\t\t}", record) + 4:]))
        assert 'Model: "Model::Camera Switcher"' not in path.read_text()[text.index("Takes:  {"):]
    _, read, ok, code, message, _ = loaded(path)
    assert (ok, code) == (True, CODE.eSuccess), message
    assert switcher_keys(read) == expected
    # No curve is left over from reading the switcher twice.
    assert curves_in(read) == curves_in(scene)
