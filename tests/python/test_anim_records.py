"""Animation stacks, layers, curve nodes, curves and audio saved in native files and loaded back."""

import re

import ozm
import pytest
from ozm import (
    OzmAnimCurve,
    OzmAnimCurveNode,
    OzmAnimLayer,
    OzmAnimStack,
    OzmAudio,
    OzmAudioLayer,
    OzmExporter,
    OzmImporter,
    OzmIOSettings,
    OzmScene,
)
from scene_kinds import SOUND, Tangent, add_animation, t

FORMS = {0: "binary", 1: "ascii"}


def writer_versions():
    manager = ozm.OzmManager.Create()
    exporter = OzmExporter.Create(manager, "")
    exporter.Initialize("x.ozm", 0)
    versions = [str(v) for v in exporter.GetCurrentWritableVersions()]
    manager.Destroy()
    return versions




def build_scene(manager, sound_path=""):
    scene = OzmScene.Create(manager, "Scene")
    _, curves = add_animation(scene, sound_path)
    return scene, curves


def objects_of(scene, kind):
    found = {}
    for i in range(scene.GetSrcObjectCount()):
        obj = scene.GetSrcObject(i)
        if isinstance(obj, kind):
            found[str(obj.GetName())] = obj
    return found


def curves_of(scene):
    return objects_of(scene, OzmAnimCurve)


def member_names(collection, kind=object):
    members = (collection.GetMember(i) for i in range(collection.GetMemberCount()))
    return [str(m.GetName()) for m in members if isinstance(m, kind)]


def channel_curves(layer, prop):
    """The curve names of the property's curve node in layer, per channel."""
    for i in range(prop.GetSrcObjectCount()):
        curve_node = prop.GetSrcObject(i)
        if isinstance(curve_node, OzmAnimCurveNode) and layer.IsMember(curve_node):
            return [str(curve_node.GetCurve(c).GetName()) for c in range(curve_node.GetChannelsCount())]
    return None


def export(manager, scene, path, writer_id, version, embed=False):
    exporter = OzmExporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "out")
    settings.SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", embed)
    assert exporter.Initialize(str(path), writer_id, settings)
    assert exporter.SetFileExportVersion(ozm.OzmString(version))
    ok = exporter.Export(scene)
    message = exporter.GetStatus().GetErrorString()
    exporter.Destroy()
    assert ok, message


def snapshot_of(manager, scene, folder):
    """The scene as the current ASCII form writes it, creation time left out."""
    path = folder / "snapshot.ozm"
    export(manager, scene, path, 1, writer_versions()[0])
    return re.sub(r"CreationTimeStamp:.*?\n\t}\n", "", path.read_text(), flags=re.S)


def load(path, options=None):
    manager = ozm.OzmManager.Create()
    scene = OzmScene.Create(manager, "")
    importer = OzmImporter.Create(manager, "")
    settings = OzmIOSettings.Create(manager, "in")
    for key, value in (options or {}).items():
        settings.SetBoolProp(key, value)
    ok = importer.Initialize(str(path), -1, settings) and importer.Import(scene)
    assert ok, importer.GetStatus().GetErrorString()
    return manager, scene


def keys(curve):
    out = []
    for i in range(curve.KeyGetCount()):
        key = curve.KeyGet(i)
        out.append((key.GetTime().Get(), key.GetValue(), key.GetInterpolation(), key.GetTangentMode(True)))
    return out


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
@pytest.mark.parametrize("version", writer_versions())
def test_take_round_trips_with_equal_keys_values_and_sound(manager, tmp_path, writer_id, version):
    sound = tmp_path / "sounds" / "beat.wav"
    sound.parent.mkdir()
    sound.write_bytes(SOUND)
    scene, curves = build_scene(manager, sound)
    path = tmp_path / "anim.ozm"
    export(manager, scene, path, writer_id, version, embed=True)
    other, loaded = load(path)
    try:
        back = curves_of(loaded)
        for name, curve in curves.items():
            assert name in back, name
            twin = back[name]
            if version == "OZM201100" and name == "clamp_progressive":
                # That version stores these keys as user tangents (below).
                assert [k[:3] for k in keys(twin)] == [k[:3] for k in keys(curve)]
            else:
                assert keys(twin) == keys(curve), name
            for step in range(40):
                time = t(step * 0.1 - 0.5)
                assert twin.Evaluate(time)[0] == pytest.approx(curve.Evaluate(time)[0], abs=1e-5), (name, step)

        stack = objects_of(loaded, OzmAnimStack)["Take 1"]
        assert stack.GetLocalTimeSpan().GetStop().Get() == t(3).Get()
        assert member_names(stack, OzmAnimLayer) == ["base", "top"]
        assert stack.GetMember(1).Weight.Get() == 60.0
        base, top = stack.GetMember(0), stack.GetMember(1)
        box = loaded.GetRootNode().FindChild("box")
        assert channel_curves(base, box.LclTranslation) == ["auto", "user", "tcb"]
        assert channel_curves(top, box.LclRotation) == ["constant", "break", "auto_break"]
        assert channel_curves(top, box.LclScaling) == ["clamp", "time_independent", "clamp_progressive"]
        original = scene.GetRootNode().FindChild("box")
        for step in range(16):
            time = t(step * 0.25 - 0.5)
            for method in ("GetNodeLocalTranslation", "GetNodeLocalRotation", "GetNodeLocalScaling"):
                want = getattr(scene.GetAnimationEvaluator(), method)(original, time)
                got = getattr(loaded.GetAnimationEvaluator(), method)(box, time)
                assert [got[i] for i in range(3)] == pytest.approx([want[i] for i in range(3)], abs=1e-4), \
                    (method, step)

        if int(version[3:]) <= 201600:
            # Those versions know no audio.
            assert objects_of(loaded, OzmAudioLayer) == {} and objects_of(loaded, OzmAudio) == {}
            return
        music = objects_of(loaded, OzmAudioLayer)["music"]
        assert stack.IsMember(music)
        assert member_names(music) == ["beat"]
        clip = music.GetMember(0)
        assert isinstance(clip, OzmAudio)
        assert clip.GetClipIn().Get() == t(1).Get()
        # The sound came with the file and went into its media folder.
        extracted = tmp_path / "anim.ozd" / "beat.wav"
        assert str(clip.GetFileName()) == str(extracted)
        assert extracted.read_bytes() == SOUND
    finally:
        other.Destroy()


Extrapolation = ozm.OzmAnimCurveBase.EExtrapolationType

# (name, pre mode, pre count, post mode, post count)
EXTRAPOLATIONS = [
    ("mirror_then_repeat", Extrapolation.eMirrorRepetition, 1, Extrapolation.eRepetition, 2),
    ("keep_slope_then_constant_3", Extrapolation.eKeepSlope, 0, Extrapolation.eConstant, 3),
    ("constant_2_then_mirror_0", Extrapolation.eConstant, 2, Extrapolation.eMirrorRepetition, 0),
    ("repeat_7_then_keep_slope", Extrapolation.eRepetition, 7, Extrapolation.eKeepSlope, 4),
    ("constant_both", Extrapolation.eConstant, 0, Extrapolation.eConstant, 0),
]


@pytest.mark.parametrize("writer_id", sorted(FORMS), ids=FORMS.values())
def test_extrapolation_modes_and_counts_round_trip(manager, tmp_path, writer_id):
    scene = OzmScene.Create(manager, "Scene")
    for name, pre, pre_count, post, post_count in EXTRAPOLATIONS:
        curve = OzmAnimCurve.Create(scene, name)
        curve.KeyAdd(t(0))
        curve.KeyAdd(t(1))
        curve.SetPreExtrapolation(pre)
        curve.SetPreExtrapolationCount(pre_count)
        curve.SetPostExtrapolation(post)
        curve.SetPostExtrapolationCount(post_count)
    path = tmp_path / "extrapolation.ozm"
    export(manager, scene, path, writer_id, writer_versions()[0])
    other, loaded = load(path)
    try:
        back = curves_of(loaded)
        read = [(name, back[name].GetPreExtrapolation(), back[name].GetPreExtrapolationCount(),
                 back[name].GetPostExtrapolation(), back[name].GetPostExtrapolationCount())
                for name, *_ in EXTRAPOLATIONS]
        assert read == EXTRAPOLATIONS
    finally:
        other.Destroy()


def test_version_7100_writes_user_tangents_for_clamp_progressive_keys(manager, tmp_path):
    scene, curves = build_scene(manager)
    curve = curves["auto"]
    curve.KeySetTangentMode(1, Tangent.eTangentGenericClampProgressive)
    before = keys(curve)
    count = scene.GetSrcObjectCount()
    snapshot = snapshot_of(manager, scene, tmp_path)
    path = tmp_path / "old.ozm"
    export(manager, scene, path, 1, "OZM201100")
    text = path.read_text(errors="replace")
    assert "KeyVer: 4007" in text and "KeyVer: 4009" not in text
    # The scene is unchanged: same keys, no leftover copy, the same file
    # when written again.
    assert keys(curve) == before
    assert scene.GetSrcObjectCount() == count
    assert snapshot_of(manager, scene, tmp_path) == snapshot
    other, loaded = load(path)
    try:
        twin = curves_of(loaded)["auto"]
        assert twin.KeyGetTangentMode(1) is Tangent.eTangentUser
        assert twin.KeyGetLeftDerivative(1) == pytest.approx(curve.EvaluateLeftDerivative(t(1))[0], abs=1e-5)
        assert twin.KeyGetRightDerivative(1) == pytest.approx(curve.EvaluateRightDerivative(t(1))[0], abs=1e-5)
    finally:
        other.Destroy()


def test_animation_off_with_audio_on_reads_stacks_and_clips_only(manager, tmp_path):
    scene, _ = build_scene(manager)
    path = tmp_path / "anim.ozm"
    export(manager, scene, path, 0, writer_versions()[0])
    other, loaded = load(path, {"Import|AdvOptGrp|FileFormat|Ozm|Animation": False,
                                "Import|AdvOptGrp|FileFormat|Ozm|Audio": True})
    try:
        assert curves_of(loaded) == {}
        assert objects_of(loaded, OzmAnimCurveNode) == {}
        stack = objects_of(loaded, OzmAnimStack)["Take 1"]
        # The file's layers stay out; the stack gets an empty one of its own.
        assert member_names(stack, OzmAnimLayer) == ["Base Layer"]
        assert list(objects_of(loaded, OzmAnimLayer)) == ["Base Layer"]
        assert member_names(objects_of(loaded, OzmAudioLayer)["music"]) == ["beat"]
        assert list(objects_of(loaded, OzmAudio)) == ["beat"]
    finally:
        other.Destroy()
