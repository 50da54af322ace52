"""Smaller pieces of the module's surface: array removal results, the lock
status scope, typed texture references, the surface display modes, the
display layer's default colour, media clip names and the seams that answer
None until their classes exist."""

import pytest

import ozm
from ozm import (LockAccessStatus, OzmCamera, OzmDisplayLayer, OzmDocumentInfo, OzmGeometry, OzmLight,
                 OzmMediaClip, OzmTexture)

E = ozm.OzmLayerElement.EType

# class, factory of three distinct elements (given a manager)
ARRAYS = [
    (ozm.BoolArray, lambda m: [True, False, True]),
    (ozm.IntArray, lambda m: [4, -9, 4]),
    (ozm.DoubleArray, lambda m: [0.5, -2.0, 0.5]),
    (ozm.OzmVector2Array, lambda m: [ozm.OzmVector2(1, 2), ozm.OzmVector2(3, 4), ozm.OzmVector2(1, 2)]),
    (ozm.OzmVector4Array, lambda m: [ozm.OzmVector4(1, 2, 3), ozm.OzmVector4(0, 0, 1), ozm.OzmVector4(1, 2, 3)]),
    (ozm.OzmLayerElementTypeArray, lambda m: [E.eNormal, E.eUV, E.eNormal]),
    # The same OzmString object is the same element; equal text is not.
    (ozm.OzmStringArray, lambda m: [ozm.OzmString("a"), ozm.OzmString("a")]),
    (ozm.OzmObjectArray, lambda m: [ozm.OzmObject.Create(m, "a"), ozm.OzmObject.Create(m, "b")]),
    (ozm.OzmDocumentArray, lambda m: [ozm.OzmDocument.Create(m, "a"), ozm.OzmDocument.Create(m, "b")]),
    (ozm.OzmNodeArray, lambda m: [ozm.OzmNode.Create(m, "a"), ozm.OzmNode.Create(m, "b")]),
    (ozm.OzmPoseArray, lambda m: [ozm.OzmPose.Create(m, "a"), ozm.OzmPose.Create(m, "b")]),
    (ozm.OzmSelectionNodeArray, lambda m: [ozm.OzmSelectionNode.Create(m, "a"), ozm.OzmSelectionNode.Create(m, "b")]),
    (ozm.OzmSurfaceMaterialArray,
     lambda m: [ozm.OzmSurfaceMaterial.Create(m, "a"), ozm.OzmSurfaceMaterial.Create(m, "b")]),
    (ozm.OzmTextureArray, lambda m: [ozm.OzmTexture.Create(m, "a"), ozm.OzmTexture.Create(m, "b")]),
]


def _same(a, b):
    return a is b if isinstance(a, (ozm.OzmString, ozm.OzmObject)) else a == b


@pytest.mark.parametrize("cls, make", ARRAYS, ids=[cls.__name__ for cls, _ in ARRAYS])
def test_remove_it_answers_whether_it_removed(manager, cls, make):
    samples = make(manager)
    kept, gone = samples[0], samples[1]
    array = cls()
    assert array.RemoveIt(kept) is False
    for value in (kept, gone, kept):
        array.Add(value)
    # Only the first equal element goes; the later ones move down.
    assert array.RemoveIt(kept) is True
    assert array.GetCount() == 2 and _same(array.GetAt(0), gone) and _same(array.GetAt(1), kept)
    assert array.RemoveIt(gone) is True and array.RemoveIt(gone) is False
    assert array.GetCount() == 1 and _same(array.GetAt(0), kept)


LOCK_STATUSES = [("eSuccess", 0), ("eUnsupportedDTConversion", 1), ("eCorruptedCopyback", 2), ("eBadValue", 3),
                 ("eLockMismatch", 4), ("eNoWriteLock", 5), ("eNoReadLock", 6), ("eNotOwner", 7),
                 ("eDirectLockExist", 8)]


def test_lock_access_status_has_both_forms():
    members = LockAccessStatus.ELockAccessStatus
    assert [(m.name, m.value) for m in members] == LOCK_STATUSES
    for name, value in LOCK_STATUSES:
        constant = getattr(LockAccessStatus, name)
        assert type(constant) is int and constant == value
        assert getattr(members, name) != constant
    # A scope only: it constructs and copies as an empty object.
    assert isinstance(LockAccessStatus(LockAccessStatus()), LockAccessStatus)
    # Arrays report the member, not the int.
    status = ozm.OzmLayerElementArray(ozm.EOzmType.eOzmInt).GetStatus()
    assert status is members.eSuccess and status != LockAccessStatus.eSuccess


def test_foreground_texture_round_trips_as_a_texture(manager):
    camera = OzmCamera.Create(manager, "camera")
    first, second = OzmTexture.Create(manager, "first"), OzmTexture.Create(manager, "second")
    camera.SetForegroundTexture(first)
    camera.SetForegroundTexture(second)
    assert camera.GetForegroundTexture() is second
    assert camera.ForegroundTexture.GetSrcObjectCount() == 1
    del first, second
    # A fresh wrapper comes back typed as the texture it is.
    got = camera.GetForegroundTexture()
    assert type(got) is OzmTexture and got.GetName() == "second"


def test_shadow_texture_is_the_first_texture_source(manager):
    light = OzmLight.Create(manager, "light")
    light.ConnectSrcObject(ozm.OzmNode.Create(manager, "not a texture"))
    first, second = OzmTexture.Create(manager, "first"), OzmTexture.Create(manager, "second")
    light.SetShadowTexture(first)
    light.SetShadowTexture(second)
    assert light.GetShadowTexture() is first
    assert light.GetSrcObjectCount() == 3
    with pytest.raises(TypeError, match="SetShadowTexture"):
        light.SetShadowTexture(ozm.OzmNode.Create(manager, "node"))


SURFACE_MODES = [("eRaw", 0), ("eLowNoNormals", 1), ("eLow", 2), ("eHighNoNormals", 3), ("eHigh", 4)]


def test_surface_modes():
    assert [(m.name, m.value) for m in OzmGeometry.ESurfaceMode] == SURFACE_MODES
    for name, value in SURFACE_MODES:
        assert getattr(OzmGeometry, name) == value
        # Geometry subclasses reach the constants too.
        assert getattr(ozm.OzmMesh, name) == value


def test_display_layer_default_colour(manager):
    first, second = OzmDisplayLayer.sColorDefault, OzmDisplayLayer.sColorDefault
    # Every read is a new copy.
    assert first is not second and [first[i] for i in range(3)] == pytest.approx([0.8] * 3)
    layer = OzmDisplayLayer.Create(manager, "layer")
    assert layer.Color.Get() == OzmDisplayLayer.sColorDefault
    with pytest.raises(AttributeError, match="is read-only"):
        layer.sColorDefault = ozm.OzmDouble3(1, 1, 1)


def test_media_clip_create_makes_nothing(manager):
    assert OzmMediaClip.Create(manager, "clip") is None
    with pytest.raises(TypeError, match=r"Create\(OzmManager, str\)"):
        OzmMediaClip.Create(ozm.OzmDocument.Create(manager, "document"), "clip")


def test_relative_file_name_is_text(manager):
    clip = ozm.OzmAudio.Create(manager, "clip")
    assert clip.GetRelativeFileName() == ""
    assert clip.SetRelativeFileName("sounds/\u00e9t\u00e9.wav")
    assert clip.GetRelativeFileName() == "sounds/\u00e9t\u00e9.wav"
    assert isinstance(clip.GetFileName(), ozm.OzmString)
    assert clip.SetRelativeFileName(b"bad\xff.wav")
    with pytest.raises(UnicodeDecodeError):
        clip.GetRelativeFileName()


def test_scene_thumbnail_is_never_found_and_none_empties_it(manager):
    info = OzmDocumentInfo.Create(manager, "info")
    reference = info.FindProperty("SceneThumbnail")
    assert reference.ConnectSrcObject(ozm.OzmObject.Create(manager, "not a thumbnail"))
    assert info.GetSceneThumbnail() is None
    with pytest.raises(TypeError, match=r"SetSceneThumbnail\(self, OzmThumbnail\)"):
        info.SetSceneThumbnail(ozm.OzmObject.Create(manager, "picture"))
    assert reference.GetSrcObjectCount() == 1
    info.SetSceneThumbnail(None)
    assert reference.GetSrcObjectCount() == 0
