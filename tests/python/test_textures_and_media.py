"""File, layered and procedural textures, videos and thumbnails from
scripts: their names, layer records, blobs and byte counts, the names a
video pushes into what it feeds, and a round trip through both file forms
with an embedded picture."""

import enum

import pytest

import ozm
from ozm import (
    OzmBlob,
    OzmBindingTable,
    OzmDocumentInfo,
    OzmExporter,
    OzmFileTexture,
    OzmImporter,
    OzmIOSettings,
    OzmLayeredTexture,
    OzmLight,
    OzmNode,
    OzmProceduralTexture,
    OzmScene,
    OzmTexture,
    OzmThumbnail,
    OzmVector2,
    OzmVideo,
)

Blend = OzmLayeredTexture.EBlendMode


def blob(data):
    b = OzmBlob()
    b.Assign(data, len(data))
    return b


# ---- File textures ------------------------------------------------------------

@pytest.mark.parametrize("setter, getter", [("SetFileName", "GetFileName"),
                                            ("SetRelativeFileName", "GetRelativeFileName")],
                         ids=["absolute", "relative"])
def test_file_texture_names(manager, setter, getter):
    texture = OzmFileTexture.Create(manager, "wood")
    assert getattr(texture, getter)() == ""
    assert getattr(texture, setter)("a.png") is True
    for refused in ("", None):
        assert getattr(texture, setter)(refused) is False
        assert getattr(texture, getter)() == "a.png"
    # Without a clip the name is simply kept; with one it goes on.
    clip = OzmVideo.Create(manager, "clip")
    texture.ConnectSrcObject(clip)
    assert getattr(texture, setter)("b.png") is True
    assert str(getattr(clip, getter)()) == "b.png"


def test_file_texture_equality_and_copy(manager):
    def make(name, relative="r.png", media="clip"):
        texture = OzmFileTexture.Create(manager, name)
        texture.SetFileName("/a/wood.png")
        texture.SetRelativeFileName(relative)
        texture.SetCropping(1, 2, 3, 4)
        return texture

    first = make("Wood1")
    assert make("Wood 2", relative="other.png") == first  # trailing digits and relative names do not count
    use = make("Wood3")
    use.SetMaterialUse(OzmFileTexture.EMaterialUse.eModelMaterial)
    assert use.UseMaterial.Get() is True and use != first
    assert OzmFileTexture.Create(manager, "new").GetMaterialUse() is OzmFileTexture.EMaterialUse.eDefaultMaterial

    copy = first.Clone()
    copy.SetName("Wood4")
    assert copy.GetFileName() == "/a/wood.png" and copy.GetRelativeFileName() == "r.png"
    # The cropping stays behind, so the two differ.
    assert copy.GetCroppingLeft() == 0 and copy != first
    copy.SetCropping(1, 2, 3, 4)
    assert copy == first
    assert OzmTexture.Reset(copy) is None and copy.GetCroppingLeft() == 0


# ---- Layered textures -----------------------------------------------------------

def test_layer_records_follow_connections(manager):
    layered = OzmLayeredTexture.Create(manager, "layers")
    assert layered.GetTextureBlendMode(0) == (False, Blend.eTranslucent)
    assert layered.SetTextureBlendMode(0, Blend.eNormal) is False
    a, b, c = (OzmTexture.Create(manager, name) for name in "abc")
    for texture in (a, b, c):
        layered.ConnectSrcObject(texture)
    assert [layered.GetTextureBlendMode(i) for i in range(3)] == [(True, Blend.eNormal)] * 3
    assert layered.SetTextureBlendMode(0, Blend.eScreen) and layered.SetTextureBlendMode(2, Blend.eHue)
    assert layered.SetTextureBlendMode(3, Blend.eHue) is False
    assert layered.SetTextureBlendMode(1, Blend.eBlendModeCount) is True
    layered.DisconnectSrcObject(b)
    assert [layered.GetTextureBlendMode(i) for i in range(3)] == [(True, Blend.eScreen), (True, Blend.eHue),
                                                                  (False, Blend.eTranslucent)]
    # A layered texture connected to itself is no layer of its own.
    other = OzmLayeredTexture.Create(manager, "other")
    other.ConnectSrcObject(a)
    other.ConnectSrcObject(c)
    other.SetTextureBlendMode(0, Blend.eScreen)
    other.SetTextureBlendMode(1, Blend.eHue)
    other.SetName("layers")
    assert other == layered
    other.SetTextureBlendMode(1, Blend.eColor)
    assert other != layered


def test_layered_enumeration():
    assert issubclass(Blend, enum.Enum) and len(Blend) == 32
    assert OzmLayeredTexture.eTranslucent == OzmTexture.eTranslucent == 0
    assert OzmLayeredTexture.eBlendModeCount == 31 and OzmLayeredTexture.eOverlay == 30


# ---- Procedural textures -------------------------------------------------------

def test_procedural_blob_and_reset(manager):
    noise = OzmProceduralTexture.Create(manager, "noise1")
    assert noise.GetBlob().Size() == 0
    data = bytes(range(16))
    noise.SetBlob(blob(data))
    got = noise.GetBlob()
    assert got.Size() == 16 and got.Access().asstring(16) == data
    other = OzmProceduralTexture.Create(manager, "noise2")
    other.SetBlob(blob(data[:-1] + b"\xff"))
    assert other != noise
    other.SetBlob(blob(data))
    assert other == noise
    noise.SetCropping(1, 1, 1, 1)
    OzmTexture.Reset(noise)
    assert noise.GetBlob().Size() == 0 and noise.GetCroppingLeft() == 0


# ---- Videos --------------------------------------------------------------------

def test_video_defaults(manager):
    video = OzmVideo.Create(manager, "clip")
    assert video.ImageTextureGetMipMap() is False
    assert video.GetFrameRate() == 0.0 and video.GetPlaySpeed() == 0.0
    assert video.GetInterlaceMode() is OzmVideo.EInterlaceMode.eNone
    assert video.InterlaceMode.Get() is OzmVideo.EInterlaceMode.eNone
    assert video.GetAccessMode() is ozm.OzmMediaClip.EAccessMode.eDisk
    assert str(video.GetFileName()) == ""
    for name in ("Width", "Height", "LastFrame", "StartFrame", "StopFrame", "ImageSequenceOffset"):
        assert getattr(video, name).Get() == 0, name
    video.ImageTextureSetMipMap(True)
    copy = video.Clone()
    assert copy.ImageTextureGetMipMap() is True
    ozm.OzmMediaClip.Reset(copy)
    assert copy.ImageTextureGetMipMap() is False


@pytest.mark.parametrize("name", ["", None], ids=["empty", "none"])
def test_video_refuses_empty_names(manager, name):
    video = OzmVideo.Create(manager, "clip")
    video.SetFileName("kept.png")
    assert video.SetFileName(name) is False
    assert video.SetRelativeFileName(name) is False
    assert str(video.GetFileName()) == "kept.png"


def test_video_pushes_names_into_what_it_feeds(manager):
    video = OzmVideo.Create(manager, "clip")
    video.SetFileName("/a/A.png")
    video.SetRelativeFileName("B.png")

    texture = OzmFileTexture.Create(manager, "wood")
    texture.ConnectSrcObject(video)
    assert (texture.GetFileName(), texture.GetRelativeFileName()) == ("/a/A.png", "B.png")
    assert video.SetFileName("/a/C.png") is True
    assert texture.GetFileName() == "/a/C.png"
    assert video.SetRelativeFileName("D.png") and texture.GetRelativeFileName() == "D.png"

    light = OzmLight.Create(manager, "gobo")
    light.ConnectSrcObject(video)
    assert str(light.FileName.Get()) == "/a/C.png"

    table = OzmBindingTable.Create(manager, "table")
    video.ConnectDstProperty(table.DescAbsoluteURL)
    assert str(table.DescAbsoluteURL.Get()) == "/a/C.png"
    assert str(table.DescRelativeURL.Get()) == "D.png"


def test_scene_videos(manager):
    scene = OzmScene.Create(manager, "scene")
    video = OzmVideo.Create(manager, "clip")
    assert scene.GetVideoCount() == 0 and scene.GetVideo(0) is None
    assert scene.AddVideo(None) is False and scene.AddVideo(video) is True
    assert scene.GetVideoCount() == 1 and scene.GetVideo(0) is video
    assert type(scene.GetVideo(0)) is OzmVideo
    assert scene.RemoveVideo(video) is True and scene.GetVideoCount() == 0
    with pytest.raises(TypeError):
        scene.AddVideo(OzmFileTexture.Create(manager, "texture"))


# ---- Thumbnails ----------------------------------------------------------------

Size = OzmThumbnail.EImageSize
Format = OzmThumbnail.EDataFormat


@pytest.mark.parametrize("size, data_format, width, height, size_after, bytes_", [
    (Size.eNotSet, Format.eRGB_24, 100, 100, Size.eNotSet, 0),
    (Size.e64x64, Format.eRGB_24, 100, 100, Size.e64x64, 12288),
    (Size.e64x64, Format.eRGBA_32, 100, 100, Size.e64x64, 16384),
    (Size.e128x128, Format.eRGB_24, 100, 100, Size.e128x128, 49152),
    (Size.e128x128, Format.eRGBA_32, 100, 100, Size.e128x128, 65536),
    (Size.eCustomSize, Format.eRGB_24, 100, 50, Size.eCustomSize, 15000),
    (Size.eCustomSize, Format.eRGBA_32, 3, 7, Size.eCustomSize, 84),
    (Size.eCustomSize, Format.eRGB_24, 0, 50, Size.eNotSet, 0),
    (Size.eCustomSize, Format.eRGB_24, 10, -1, Size.eNotSet, 0),
    (Size.eCustomSize, Format.eRGBA_32, 40000, 40000, Size.eNotSet, 0),
], ids=["not_set", "64_rgb", "64_rgba", "128_rgb", "128_rgba", "custom_rgb", "custom_rgba", "zero_width",
        "negative_height", "past_31_bits"])
def test_thumbnail_byte_counts(manager, size, data_format, width, height, size_after, bytes_):
    thumbnail = OzmThumbnail.Create(manager, "picture")
    thumbnail.SetDataFormat(data_format)
    thumbnail.CustomWidth.Set(width)
    thumbnail.CustomHeight.Set(height)
    thumbnail.SetSize(size)
    assert thumbnail.GetSize() is size_after
    assert thumbnail.GetSizeInBytes() == bytes_
    # Later property changes do not touch the size taken.
    thumbnail.CustomWidth.Set(1)
    assert thumbnail.GetSizeInBytes() == bytes_


def test_thumbnail_format_after_size_and_defaults(manager):
    thumbnail = OzmThumbnail.Create(manager, "picture")
    assert thumbnail.GetDataFormat() is Format.eRGB_24 and thumbnail.GetSize() is Size.eNotSet
    assert (thumbnail.CustomWidth.Get(), thumbnail.CustomHeight.Get()) == (100, 100)
    thumbnail.SetSize(Size.e64x64)
    thumbnail.SetDataFormat(Format.eRGBA_32)
    assert thumbnail.GetSizeInBytes() == 16384
    assert Size.eCustomSize.value == -1 and Size.e128x128.value == 128


def test_document_info_scene_thumbnail(manager):
    info = OzmDocumentInfo.Create(manager, "info")
    assert info.GetSceneThumbnail() is None
    first, second = OzmThumbnail.Create(manager, "a"), OzmThumbnail.Create(manager, "b")
    info.SetSceneThumbnail(first)
    info.SetSceneThumbnail(second)
    assert info.GetSceneThumbnail() is second
    assert info.FindProperty("SceneThumbnail").GetSrcObjectCount() == 1
    info.SetSceneThumbnail(None)
    assert info.GetSceneThumbnail() is None
    with pytest.raises(TypeError):
        info.SetSceneThumbnail(OzmVideo.Create(manager, "clip"))


# ---- Files ---------------------------------------------------------------------

def save(manager, scene, path, writer_id, embed):
    settings = OzmIOSettings.Create(manager, "out")
    settings.SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", embed)
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), writer_id, settings)
    ok = exporter.Export(scene)
    message = str(exporter.GetStatus().GetErrorString())
    exporter.Destroy()
    assert ok, message


def load(manager, path):
    scene = OzmScene.Create(manager, "read")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path))
    ok = importer.Import(scene)
    message = str(importer.GetStatus().GetErrorString())
    importer.Destroy()
    assert ok, message
    return scene


def writer_id(manager, ascii_form):
    registry = manager.GetIOPluginRegistry()
    return registry.FindWriterIDByDescription("OZM ascii (*.ozm)" if ascii_form else "OZM binary (*.ozm)")


@pytest.mark.parametrize("ascii_form", [False, True], ids=["binary", "ascii"])
def test_picture_named_by_a_video_comes_back_byte_for_byte(manager, tmp_path, ascii_form):
    Image = pytest.importorskip("PIL.Image")
    source = tmp_path / "pictures" / "wood.png"
    source.parent.mkdir()
    Image.new("RGB", (37, 21), (200, 120, 40)).save(source)
    original = source.read_bytes()

    scene = OzmScene.Create(manager, "scene")
    texture = OzmFileTexture.Create(scene, "wood")
    video = OzmVideo.Create(scene, "woodClip")
    video.SetFileName(str(source))
    texture.ConnectSrcObject(video)
    path = tmp_path / "out" / "scene.ozm"
    path.parent.mkdir()
    save(manager, scene, path, writer_id(manager, ascii_form), True)
    source.unlink()

    read = load(manager, path)
    assert read.GetVideoCount() == 1
    clip = read.GetVideo(0)
    extracted = tmp_path / "out" / "scene.ozd" / "wood.png"
    assert str(clip.GetFileName()) == str(extracted)
    assert extracted.read_bytes() == original
    with Image.open(extracted) as image:
        assert image.size == (37, 21)
    textures = [read.GetTexture(i) for i in range(read.GetTextureCount())]
    assert [t.GetFileName() for t in textures if isinstance(t, OzmFileTexture)] == [str(extracted)]


def test_scene_thumbnail_and_textures_round_trip(manager, tmp_path):
    scene = OzmScene.Create(manager, "scene")
    info = OzmDocumentInfo.Create(manager, "")
    thumbnail = OzmThumbnail.Create(manager, "preview")
    thumbnail.CustomWidth.Set(4)
    thumbnail.CustomHeight.Set(2)
    thumbnail.SetDataFormat(Format.eRGBA_32)
    thumbnail.SetSize(Size.eCustomSize)
    info.SetSceneThumbnail(thumbnail)
    scene.SetDocumentInfo(info)
    layered = OzmLayeredTexture.Create(scene, "layers")
    for name in ("a", "b"):
        layered.ConnectSrcObject(OzmFileTexture.Create(scene, name))
    layered.SetTextureBlendMode(1, Blend.eDarken)
    wood = OzmFileTexture.Create(scene, "wood")
    wood.SetUVTranslation(OzmVector2(0.25, 0.75))
    for ascii_form in (False, True):
        path = tmp_path / f"scene{int(ascii_form)}.ozm"
        save(manager, scene, path, writer_id(manager, ascii_form), False)
        read = load(manager, path)
        preview = read.GetDocumentInfo().GetSceneThumbnail()
        assert preview is not None
        assert (preview.GetSize(), preview.GetDataFormat(), preview.GetSizeInBytes()) == (
            Size.eCustomSize, Format.eRGBA_32, 32)
        textures = {read.GetTexture(i).GetName(): read.GetTexture(i) for i in range(read.GetTextureCount())}
        assert textures["layers"].GetTextureBlendMode(1) == (True, Blend.eDarken)
        translation = textures["wood"].GetUVTranslation()
        assert (translation[0], translation[1]) == (0.25, 0.75)
