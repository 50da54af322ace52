import enum
import math

import pytest

import ozm
from ozm import (OzmAMatrix, OzmCamera, OzmCameraStereo, OzmCameraSwitcher, OzmMatrix, OzmNode, OzmNodeAttribute,
                 OzmNull, OzmVector4)

ET = OzmNodeAttribute.EType
AM = OzmCamera.EApertureMode
AF = OzmCamera.EApertureFormat
FMT = OzmCamera.EFormat
ARM = OzmCamera.EAspectRatioMode
ST = OzmCameraStereo.EStereoType


@pytest.fixture
def cam(manager):
    return OzmCamera.Create(manager, "cam")


def rows(m):
    return [[m.Get(i, j) for j in range(4)] for i in range(4)]


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def identity():
    return [[float(i == j) for j in range(4)] for i in range(4)]


def vec(v, n=4):
    return [v[i] for i in range(n)]


# ---- Class, enumerations and attributes


def test_classes_and_enumerations(manager):
    with pytest.raises(TypeError):
        OzmCamera()
    assert issubclass(OzmCameraStereo, OzmCamera) and issubclass(OzmCamera, OzmNodeAttribute)
    assert issubclass(OzmCameraSwitcher, OzmNodeAttribute) and not issubclass(OzmCameraSwitcher, OzmCamera)
    assert issubclass(FMT, enum.Enum)
    assert OzmCamera.eNTSC == 2 and OzmCamera.eIMAX == 11 and OzmCamera.eFitStretch == 5
    assert [m.name for m in OzmCamera.EPlateDrawingMode] == ["ePlateBackground", "ePlateForeground",
                                                             "ePlateBackAndFront"]
    assert [m.name for m in ST] == ["eNone", "eConverged", "eOffAxis", "eParallel"] and OzmCameraStereo.eOffAxis == 2
    # The switcher has no constants of its own but inherits the attribute's.
    assert OzmCameraSwitcher.eCameraSwitcher == 9


@pytest.mark.parametrize("cls, kind", [(OzmCamera, ET.eCamera), (OzmCameraStereo, ET.eCameraStereo),
                                       (OzmCameraSwitcher, ET.eCameraSwitcher)],
                         ids=["camera", "stereo", "switcher"])
def test_create_type_and_class_id(manager, cls, kind):
    made = cls.Create(manager, "x")
    assert type(made) is cls
    assert made.GetAttributeType() is kind
    assert made.GetClassId() == cls.ClassId and made.GetClassId().GetName() == cls.__name__
    # Through the base class the base's own implementation answers.
    assert OzmNodeAttribute.GetAttributeType(made) is ET.eUnknown
    assert cls.Create(None, "x") is None
    assert cls.Create(OzmNull.Create(manager, "holder"), "y").GetClassId() == cls.ClassId
    with pytest.raises(AttributeError):
        made.ClassId = OzmNull.ClassId


def test_stereo_camera_answers_for_its_class_through_the_camera(manager):
    stereo = OzmCameraStereo.Create(manager, "rig")
    assert OzmCamera.GetAttributeType(stereo) is ET.eCamera
    node = OzmNode.Create(manager, "n")
    node.SetNodeAttribute(stereo)
    # The base-typed result comes back as the most specific class, same object.
    assert node.GetNodeAttribute() is stereo


def test_property_attributes_are_cached_views_and_read_only(manager, cam):
    other = OzmCamera.Create(manager, "other")
    assert cam.FocalLength is cam.FocalLength
    assert type(cam.CameraFormat) is ozm.OzmPropertyEFormat
    assert type(cam.ProjectionType) is ozm.OzmPropertyEProjectionType
    assert cam.ProjectionType.Get() is OzmCamera.EProjectionType.ePerspective
    assert cam.MotionBlurIntensity.GetName() == "Motion Blur Intensity"
    assert cam._2DMagnifierZoom.GetName() == "2D Magnifier Zoom"
    for name, value in (("FocalLength", other.FocalLength), ("FocalLength", None), ("NearPlane", 1.0)):
        with pytest.raises(AttributeError):
            setattr(cam, name, value)
    # The accessor and the attribute reach one property.
    cam.SetNearPlane(12.5)
    assert cam.NearPlane.Get() == 12.5
    prop = cam.FarPlane
    del cam
    assert prop.Get() == pytest.approx(4000.0)


def test_enumeration_arguments_take_members_only(cam):
    with pytest.raises(TypeError):
        cam.SetFormat(OzmCamera.eNTSC)
    cam.SetFormat(FMT.eNTSC)
    assert cam.GetFormat() is FMT.eNTSC


def test_background_names(cam):
    for getter, setter in ((cam.GetBackgroundFileName, cam.SetBackgroundFileName),
                           (cam.GetBackgroundMediaName, cam.SetBackgroundMediaName)):
        assert getter() is None
        setter("plate\u00e9.png")
        assert getter() == "plate\u00e9.png"
        setter("")
        assert getter() is None
        setter("x")
        setter(None)
        assert getter() is None


def test_foreground_texture_refuses_what_is_not_a_texture(manager, cam):
    assert cam.GetForegroundTexture() is None
    with pytest.raises(TypeError, match=r"SetForegroundTexture\(self, OzmTexture\): argument 1 has unexpected type"):
        cam.SetForegroundTexture(OzmNull.Create(manager, "not a texture"))
    # A source that is not a texture is not the foreground texture either.
    assert cam.ForegroundTexture.ConnectSrcObject(OzmNull.Create(manager, "not a texture"))
    assert cam.GetForegroundTexture() is None
    cam.SetForegroundTexture(None)
    assert cam.GetForegroundTexture() is None and cam.ForegroundTexture.GetSrcObjectCount() == 0


# ---- Lens


def aperture_mm(width, height, squeeze, mode):
    return height * 25.4 if mode == AM.eVertical else width * 25.4 * squeeze


@pytest.mark.parametrize("mode, film", [
    (AM.eVertical, None),
    (AM.eHorizontal, None),
    (AM.eHorizAndVert, AF.e35mmAnamorphic),
    (AM.eFocalLength, AF.e35mmAnamorphic),
    (AM.eVertical, AF.eIMAX),
], ids=["vertical", "horizontal", "horiz-and-vert-squeezed", "focal-length-squeezed", "vertical-imax"])
def test_field_of_view_and_focal_length(cam, mode, film):
    if film is not None:
        cam.SetApertureFormat(film)
    cam.SetApertureMode(mode)
    a = aperture_mm(cam.FilmWidth.Get(), cam.FilmHeight.Get(), cam.FilmSqueezeRatio.Get(), mode)
    for focal in (12.0, 35.0, 85.0, 300.0):
        fov = 2.0 * math.degrees(math.atan(a / focal / 2.0))
        assert cam.ComputeFieldOfView(focal) == pytest.approx(fov, rel=1e-12)
        assert cam.ComputeFocalLength(fov) == pytest.approx(focal, rel=1e-12)
    for angle in (10.0, 40.0, 90.0, 150.0):
        assert cam.ComputeFocalLength(angle) == pytest.approx(a / math.tan(math.radians(angle) / 2.0) / 2.0,
                                                              rel=1e-12)
    assert cam.ComputeFieldOfView(0.0) == 0.0 and cam.ComputeFocalLength(0.0) == 0.0


# ---- Projection and world-to-screen


def expected_projection(cam, width, height):
    n, f = cam.NearPlane.Get(), cam.FarPlane.Get()
    fw, fh = cam.FilmWidth.Get() * 2.54, cam.FilmHeight.Get() * 2.54
    m = identity()
    if cam.ProjectionType.Get() is OzmCamera.EProjectionType.ePerspective:
        p = width / fw * cam.FocalLength.Get() * 0.1
        t = math.tan(math.atan(height / (2.0 * p)))
        m[1][1] = 1.0 / t
        m[0][0] = 1.0 / t / (width / height)
        m[2][2] = (f + n) / (n - f)
        m[2][3] = -1.0
        m[3][2] = 2.0 * f * n / (n - f)
    else:
        z = cam.OrthoZoom.Get()
        m[2][2] = 1.0 / (n - f)
        m[0][0] = 2.0 / (z * width)
        m[1][1] = 2.0 / (z * height)
        m[3][2] = n / (n - f)
    ox, oy = cam.FilmOffsetX.Get(), cam.FilmOffsetY.Get()
    if ox != 0.0 and oy != 0.0:
        scale = 2.54 * (cam.OrthoZoom.Get() if cam.ProjectionType.Get().value == 1 else 1.0)
        shift = identity()
        shift[3][0], shift[3][1] = -(ox * scale / fw) * 2.0, -(oy * scale / fh) * 2.0
        m = matmul(m, shift)
    return m


def turn_about_y(degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [[c, 0.0, -s, 0.0], [0.0, 1.0, 0.0, 0.0], [s, 0.0, c, 0.0], [0.0, 0.0, 0.0, 1.0]]


def world_to_camera(tx, ty, tz):
    m = OzmAMatrix()
    m.SetT(OzmVector4(tx, ty, tz))
    return m


def setup_perspective(cam):
    cam.FocalLength.Set(50.0)
    cam.SetNearPlane(2.0)
    cam.SetFarPlane(500.0)


def setup_orthographic(cam):
    cam.ProjectionType.Set(1.0)
    cam.OrthoZoom.Set(2.0)
    cam.SetNearPlane(1.0)
    cam.SetFarPlane(100.0)


def setup_offset(cam):
    cam.FilmOffsetX.Set(0.1)
    cam.FilmOffsetY.Set(-0.05)


def setup_orthographic_offset(cam):
    setup_orthographic(cam)
    setup_offset(cam)


@pytest.mark.parametrize("setup, width, height", [
    (lambda cam: None, 640, 480),
    (setup_perspective, 1920, 1080),
    (setup_orthographic, 320, 240),
    (setup_offset, 640, 480),
    (setup_orthographic_offset, 200, 400),
], ids=["default", "perspective", "orthographic", "film-offset", "orthographic-film-offset"])
def test_world_to_screen_matrix(cam, setup, width, height):
    setup(cam)
    a = world_to_camera(-5.0, 1.0, 2.0)
    # Stored rows; a point is a row vector, so the matrix applied first is
    # the left factor.
    expected = matmul(rows(a), matmul(turn_about_y(90.0), expected_projection(cam, width, height)))
    got = cam.ComputeWorldToScreen(width, height, a)
    assert type(got) is OzmMatrix
    assert [x for row in rows(got) for x in row] == pytest.approx([x for row in expected for x in row], abs=1e-9)
    again = cam.ComputeWorldToScreen(width, height, a)
    assert again is not got
    got.Set(0, 0, 99.0)
    assert again.Get(0, 0) != 99.0


def test_film_offset_enters_only_when_both_are_set(cam):
    plain = rows(cam.ComputeWorldToScreen(640, 480, OzmAMatrix()))
    cam.FilmOffsetX.Set(0.1)
    assert rows(cam.ComputeWorldToScreen(640, 480, OzmAMatrix())) == plain


def zero_focal_length(cam):
    cam.FocalLength.Set(0.0)


def zero_ortho_zoom(cam):
    cam.ProjectionType.Set(1.0)
    cam.OrthoZoom.Set(0.0)


@pytest.mark.parametrize("setup, width, height", [
    (lambda cam: None, 0, 480),
    (lambda cam: None, 640, -1),
    (zero_focal_length, 640, 480),
    (zero_ortho_zoom, 640, 480),
], ids=["no-width", "negative-height", "zero-focal-length", "zero-ortho-zoom"])
def test_world_to_screen_is_the_identity_without_a_projection(cam, setup, width, height):
    setup(cam)
    assert rows(cam.ComputeWorldToScreen(width, height, world_to_camera(3.0, 4.0, 5.0))) == identity()


# ---- In-view tests


@pytest.fixture
def view(cam):
    """A perspective camera at x = -10 looking along +x, its world-to-screen
    and world-to-camera matrices, and the screen half-width and half-height
    at a camera distance d (screen coordinates are divided by d + 1: the
    projection keeps the identity's last diagonal element)."""
    setup_perspective(cam)
    a = world_to_camera(10.0, 0.0, 0.0)
    screen = cam.ComputeWorldToScreen(640, 480, a)
    p = 640 / (cam.FilmWidth.Get() * 2.54) * 5.0
    sx = 2.0 * p / 640
    sy = 2.0 * p / 480

    def half_extent(d):
        return (d + 1) / sx, (d + 1) / sy

    return cam, screen, OzmMatrix(a), half_extent


def at(d, y, z):
    """The world point at camera distance d, camera y and z."""
    return OzmVector4(d - 10.0, y, z)


def test_point_in_view(view):
    cam, screen, camera, half = view
    hz, hy = half(50.0)
    cases = [
        (at(50.0, 0.0, 0.0), True),
        (at(50.0, 0.9 * hy, -0.9 * hz), True),
        (at(50.0, 1.1 * hy, 0.0), False),
        (at(50.0, 0.0, -1.1 * hz), False),
        (at(2.0, 0.0, 0.0), True),  # on the near plane
        (at(1.9, 0.0, 0.0), False),
        (at(500.0, 0.0, 0.0), True),  # on the far plane
        (at(501.0, 0.0, 0.0), False),
        (at(-50.0, 0.0, 0.0), False),  # behind
    ]
    assert [cam.IsPointInView(screen, camera, p) for p, _ in cases] == [inside for _, inside in cases]
    with pytest.raises(TypeError):
        cam.IsPointInView(screen, camera, None)


def box(d0, d1, y0, y1, z0, z1):
    return [at(d, y, z) for d in (d0, d1) for y in (y0, y1) for z in (z0, z1)]


def test_bounding_box_in_view(view):
    cam, screen, camera, half = view
    hz, hy = half(50.0)
    cases = [
        ("inside", box(40.0, 50.0, -1.0, 1.0, -1.0, 1.0), True),
        ("across the side edge", box(49.0, 50.0, -1.0, 1.0, 0.5 * hz, 2.0 * hz), True),
        ("beyond the side edge", box(49.0, 50.0, -1.0, 1.0, 1.2 * hz, 2.0 * hz), False),
        ("above the top", box(49.0, 50.0, 1.2 * hy, 2.0 * hy, -1.0, 1.0), False),
        ("before the near plane", box(0.5, 1.5, -1.0, 1.0, -1.0, 1.0), False),
        ("beyond the far plane", box(600.0, 700.0, -1.0, 1.0, -1.0, 1.0), False),
        ("across the near plane", box(1.0, 3.0, -0.1, 0.1, -0.1, 0.1), True),
        # Corners outside on different sides: kept (the test is conservative).
        ("around the view", box(40.0, 50.0, -10 * hy, 10 * hy, -10 * hz, 10 * hz), True),
    ]
    got = {name: cam.IsBoundingBoxInView(screen, camera, corners) for name, corners, _ in cases}
    assert got == {name: inside for name, _, inside in cases}
    # Any sequence of eight vectors will do.
    assert cam.IsBoundingBoxInView(screen, camera, tuple(cases[0][1])) is True


@pytest.mark.parametrize("corners, error", [
    (lambda c: c[:7], ValueError),
    (lambda c: [], ValueError),
    (lambda c: c + c[:1], ValueError),
    (lambda c: None, TypeError),
    (lambda c: c[0], TypeError),
    (lambda c: c[:7] + [None], TypeError),
    (lambda c: c[:7] + [(1.0, 2.0, 3.0)], TypeError),
    (lambda c: "abcdefgh", TypeError),
], ids=["seven", "empty", "nine", "none", "one-vector", "none-corner", "tuple-corner", "text"])
def test_bounding_box_needs_exactly_eight_vectors(view, corners, error):
    cam, screen, camera, _ = view
    good = box(40.0, 50.0, -1.0, 1.0, -1.0, 1.0)
    with pytest.raises(error):
        cam.IsBoundingBoxInView(screen, camera, corners(good))


# ---- Film and resolution presets

FILM_PRESETS = [
    (AF.e16mmTheatrical, 0.404, 0.295, 1.0),
    (AF.eSuper16mm, 0.493, 0.292, 1.0),
    (AF.e35mmAcademy, 0.864, 0.63, 1.0),
    (AF.e35mmTVProjection, 0.816, 0.612, 1.0),
    (AF.e35mmFullAperture, 0.98, 0.735, 1.0),
    (AF.e35mm185Projection, 0.825, 0.446, 1.0),
    (AF.e35mmAnamorphic, 0.864, 0.732, 2.0),
    (AF.e70mmProjection, 2.066, 0.906, 1.0),
    (AF.eVistaVision, 1.485, 0.991, 1.0),
    (AF.eDynaVision, 2.08, 1.48, 1.0),
    (AF.eIMAX, 2.772, 2.072, 1.0),
]


@pytest.mark.parametrize("preset, width, height, squeeze", FILM_PRESETS, ids=[p[0].name for p in FILM_PRESETS])
def test_film_presets(cam, preset, width, height, squeeze):
    cam.SetApertureFormat(preset)
    assert cam.GetApertureFormat() is preset
    assert (cam.GetApertureWidth(), cam.GetApertureHeight(), cam.GetSqueezeRatio()) == pytest.approx(
        (width, height, squeeze))
    assert cam.FilmAspectRatio.Get() == pytest.approx(width / height)


def test_film_edits_make_the_aperture_custom(cam):
    cam.SetApertureFormat(AF.eIMAX)
    cam.SetApertureWidth(cam.GetApertureWidth())
    assert cam.GetApertureFormat() is AF.eIMAX
    cam.SetApertureWidth(1.0)
    assert cam.GetApertureFormat() is AF.eCustomAperture
    assert cam.FilmAspectRatio.Get() == pytest.approx(1.0 / 2.072)
    cam.SetApertureHeight(0.0)
    assert cam.GetApertureHeight() == pytest.approx(0.0001)
    cam.SetApertureFormat(AF.eVistaVision)
    cam.SetSqueezeRatio(1.5)
    assert cam.GetApertureFormat() is AF.eCustomAperture and cam.GetApertureWidth() == pytest.approx(1.485)


RESOLUTION_PRESETS = [
    (FMT.eD1NTSC, 720, 486, 4 / 3),
    (FMT.eNTSC, 640, 480, 4 / 3),
    (FMT.ePAL, 570, 486, 4 / 3),
    (FMT.eD1PAL, 720, 576, 4 / 3),
    (FMT.eHD, 1920, 1080, 16 / 9),
    (FMT.e320x200, 320, 200, 4 / 3),
    (FMT.e128x128, 128, 128, 4 / 3),
    (FMT.eFullscreen, 1280, 1024, 4 / 3),
]


@pytest.mark.parametrize("preset, width, height, screen", RESOLUTION_PRESETS,
                         ids=[p[0].name for p in RESOLUTION_PRESETS])
def test_resolution_presets(cam, preset, width, height, screen):
    cam.SetFormat(preset)
    assert cam.GetFormat() is preset
    assert cam.GetAspectRatioMode() is ARM.eFixedResolution
    assert (cam.AspectWidth.Get(), cam.AspectHeight.Get()) == (width, height)
    assert cam.GetPixelRatio() == pytest.approx(screen / (width / height), rel=1e-9)


def test_resolution_preset_keeps_a_fixed_ratio_mode(cam):
    cam.SetAspect(ARM.eFixedRatio, 2.0, 5.0)
    cam.SetFormat(FMT.ePAL)
    ratio = (4 / 3) / (570 / 486)
    assert cam.GetAspectRatioMode() is ARM.eFixedRatio and cam.GetFormat() is FMT.ePAL
    assert (cam.AspectWidth.Get(), cam.AspectHeight.Get()) == pytest.approx((570 / 486 * ratio, 1.0))


@pytest.mark.parametrize("mode, size, stored", [
    (ARM.eWindowSize, (0.5, 0.25), (0.5, 0.25)),
    (ARM.eFixedRatio, (0.0, 7.0), (0.001, 1.0)),
    (ARM.eFixedResolution, (0.5, 300.0), (1.0, 300.0)),
    (ARM.eFixedWidth, (0.5, 0.0), (1.0, 0.001)),
    (ARM.eFixedHeight, (0.0, 0.5), (0.001, 1.0)),
], ids=["window", "ratio", "resolution", "width", "height"])
def test_set_aspect_bounds(cam, mode, size, stored):
    cam.SetFormat(FMT.eHD)
    cam.SetAspect(mode, *size)
    assert cam.GetAspectRatioMode() is mode and cam.GetFormat() is FMT.eCustomFormat
    assert (cam.AspectWidth.Get(), cam.AspectHeight.Get()) == pytest.approx(stored)


def test_pixel_ratio_and_clip_planes(cam):
    cam.SetFormat(FMT.eHD)
    cam.SetPixelRatio(cam.GetPixelRatio())
    assert cam.GetFormat() is FMT.eHD
    cam.SetPixelRatio(2.0)
    assert cam.GetPixelRatio() == 2.0 and cam.GetFormat() is FMT.eCustomFormat
    cam.SetNearPlane(5000.0)
    assert cam.GetFarPlane() == 5000.0
    cam.SetFarPlane(20.0)
    assert (cam.GetNearPlane(), cam.GetFarPlane()) == (20.0, 20.0)


def test_reset_restores_properties_and_keeps_names(cam):
    cam.SetApertureFormat(AF.eIMAX)
    cam.SetBackgroundFileName("plate.png")
    cam.Reset()
    assert cam.GetApertureFormat() is AF.eCustomAperture and cam.GetApertureWidth() == pytest.approx(0.816)
    assert cam.GetBackgroundFileName() == "plate.png"


# ---- Stereo cameras


@pytest.fixture
def rig(manager):
    stereo = OzmCameraStereo.Create(manager, "rig")
    stereo.InteraxialSeparation.Set(6.0)
    stereo.ZeroParallax.Set(100.0)
    stereo.ToeInAdjust.Set(1.5)
    stereo.FilmOffsetLeftCam.Set(0.01)
    stereo.FilmOffsetRightCam.Set(-0.02)
    return stereo


def test_stereo_eye_cameras(manager, rig):
    assert rig.GetLeftCamera() is None and rig.GetRightCamera() is None
    assert rig.ReevaluateLeftCameraFilmOffsetX() == 0.0 and rig.ReevaluateRightCameraFilmOffsetX() == 0.0
    left, right = OzmCamera.Create(manager, "left"), OzmCameraStereo.Create(manager, "right")
    assert rig.SetLeftCamera(left) is True and rig.SetRightCamera(right) is True
    assert rig.GetLeftCamera() is left and rig.GetRightCamera() is right
    assert rig.LeftCamera.GetSrcObject() is left
    assert rig.SetLeftCamera(None) is True and rig.GetLeftCamera() is None
    # Something other than a camera connected by other means is not an eye.
    rig.LeftCamera.ConnectSrcObject(OzmNull.Create(manager, "null"))
    assert rig.GetLeftCamera() is None


@pytest.mark.parametrize("stereo", list(ST), ids=[m.name for m in ST])
def test_stereo_local_matrices_and_film_offsets(manager, rig, stereo):
    rig.Stereo.Set(float(stereo.value))
    assert rig.Stereo.Get() is stereo
    # Each eye's offset needs that eye's camera.
    rig.SetLeftCamera(OzmCamera.Create(manager, "left"))
    assert rig.ReevaluateRightCameraFilmOffsetX() == 0.0
    rig.SetRightCamera(OzmCamera.Create(manager, "right"))
    s, z, toe = 6.0, 100.0, 1.5
    half = 0.0 if stereo is ST.eNone else s / 2.0
    converge = math.degrees(math.atan(s / (2.0 * z)))
    turn = {ST.eOffAxis: toe, ST.eConverged: toe + converge}.get(stereo, 0.0)
    left, right = rig.GetLeftCameraLocalMatrix(), rig.GetRightCameraLocalMatrix()
    assert type(left) is OzmAMatrix
    assert vec(left.GetT(), 3) == pytest.approx([-half, 0.0, 0.0]) and vec(right.GetT(), 3) == pytest.approx(
        [half, 0.0, 0.0])
    assert vec(left.GetR(), 3) == pytest.approx([0.0, -turn, 0.0], abs=1e-9)
    assert vec(right.GetR(), 3) == pytest.approx([0.0, turn, 0.0], abs=1e-9)
    assert rig.GetRightCameraLocalMatrix() is not right
    shift = rig.FocalLength.Get() * s / (z * 50.8)
    offsets = {ST.eConverged: (0.01, -0.02), ST.eOffAxis: (0.01 + shift, -0.02 - shift)}.get(stereo, (0.0, 0.0))
    assert (rig.ReevaluateLeftCameraFilmOffsetX(), rig.ReevaluateRightCameraFilmOffsetX()) == pytest.approx(offsets)


def test_stereo_global_matrices_follow_the_node(manager, rig):
    rig.Stereo.Set(float(ST.eParallel.value))
    assert rows(rig.GetLeftCameraGlobalMatrix()) == identity()
    node = OzmNode.Create(manager, "rig node")
    node.SetNodeAttribute(rig)
    node.LclTranslation.Set(ozm.OzmDouble3(10.0, 20.0, 30.0))
    assert vec(rig.GetLeftCameraGlobalMatrix().GetT(), 3) == pytest.approx([7.0, 20.0, 30.0])
    assert vec(rig.GetRightCameraGlobalMatrix().GetT(), 3) == pytest.approx([13.0, 20.0, 30.0])


# ---- Switchers and nodes


def test_switcher_index(manager):
    switcher = OzmCameraSwitcher.Create(manager, "switcher")
    assert switcher.GetDefaultCameraIndex() == switcher.CameraIndex.Get()
    switcher.SetDefaultCameraIndex(3)
    assert switcher.GetDefaultCameraIndex() == 3 and switcher.CameraIndex.Get() == 3
    assert switcher.CameraIndex is switcher.CameraIndex
    with pytest.raises(TypeError):
        switcher.SetDefaultCameraIndex("3")


def test_node_camera_getters(manager):
    node = OzmNode.Create(manager, "n")
    assert node.GetCamera() is None and node.GetCameraSwitcher() is None
    cam = OzmCamera.Create(manager, "cam")
    node.SetNodeAttribute(cam)
    assert node.GetCamera() is cam and node.GetCameraSwitcher() is None
    switcher = OzmCameraSwitcher.Create(manager, "switcher")
    node.SetNodeAttribute(switcher)
    assert node.GetCameraSwitcher() is switcher and node.GetCamera() is None
    # A stereo rig is a camera of its own kind, not a plain camera.
    node.SetNodeAttribute(OzmCameraStereo.Create(manager, "rig"))
    assert node.GetCamera() is None and type(node.GetNodeAttribute()) is OzmCameraStereo


# ---- Destruction


@pytest.mark.parametrize("cls", [OzmCamera, OzmCameraStereo, OzmCameraSwitcher],
                         ids=["camera", "stereo", "switcher"])
def test_use_after_destroy_raises(manager, cls):
    made = cls.Create(manager, "gone")
    prop = made.Color
    made.Destroy()
    for call in (made.GetAttributeType, made.GetClassId, prop.Get):
        with pytest.raises(RuntimeError, match="has been deleted"):
            call()


def test_destroyed_camera_and_its_views(manager, cam):
    focal = cam.FocalLength
    screen = cam.ComputeWorldToScreen(640, 480, OzmAMatrix())
    before = rows(screen)
    cam.Destroy()
    for call in (cam.GetNearPlane, focal.Get, lambda: cam.ComputeFieldOfView(35.0),
                 lambda: cam.IsBoundingBoxInView(screen, screen, [OzmVector4()] * 8)):
        with pytest.raises(RuntimeError, match="has been deleted"):
            call()
    # The computed matrix is the script's own and outlives the camera.
    assert rows(screen) == before != identity()
