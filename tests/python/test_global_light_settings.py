import enum

import pytest

import ozm
from ozm import OzmColor, OzmGlobalCameraSettings, OzmGlobalLightSettings, OzmScene, OzmStatus, OzmVector4

Plane = OzmGlobalLightSettings.ShadowPlane


def vec(v):
    return [v[i] for i in range(4)]


def rgba(c):
    return [c.mRed, c.mGreen, c.mBlue, c.mAlpha]


@pytest.fixture
def settings(manager):
    return OzmScene.Create(manager, "scene").GlobalLightSettings()


@pytest.fixture
def camera_settings(manager):
    return OzmScene.Create(manager, "scene").GlobalCameraSettings()


def test_enumerations_and_constructors():
    assert issubclass(OzmGlobalLightSettings.EFogMode, enum.Enum)
    assert [(m.name, m.value) for m in OzmGlobalLightSettings.EFogMode] == [
        ("eLinear", 0), ("eExponential", 1), ("eExponentialSquareRoot", 2)]
    assert [(m.name, m.value) for m in OzmGlobalCameraSettings.EViewingMode] == [
        ("eStandard", 0), ("eXRay", 1), ("eModelsOnly", 2)]
    assert OzmGlobalLightSettings.eExponential == 1 and OzmGlobalCameraSettings.eXRay == 1
    with pytest.raises(TypeError):
        OzmGlobalCameraSettings()
    with pytest.raises(TypeError):
        OzmGlobalLightSettings()
    with pytest.raises(TypeError):
        OzmGlobalLightSettings(None)


def test_shadow_plane_values():
    plane = Plane()
    assert plane.mEnable is True
    assert vec(plane.mOrigin) == [0, 0, 0, 0] and vec(plane.mNormal) == [0, 1, 0, 0]
    assert plane.mOrigin is plane.mOrigin
    plane.mOrigin = OzmVector4(1, 2, 3, 0)
    plane.mEnable = False
    copy = Plane(plane)
    assert copy.mEnable is False and vec(copy.mOrigin) == [1, 2, 3, 0]
    plane.mNormal.Set(0, 0, 1, 0)  # the member, not a copy
    assert vec(plane.mNormal) == [0, 0, 1, 0] and vec(copy.mNormal) == [0, 1, 0, 0]
    with pytest.raises(TypeError):
        plane.mOrigin = (1, 2, 3, 4)


def test_defaults_and_values(settings):
    settings.RestoreDefaultSettings()
    assert rgba(settings.GetAmbientColor()) == pytest.approx([0.4, 0.4, 0.4, 0])
    assert settings.GetFogEnable() is False and settings.GetShadowEnable() is False
    assert settings.GetFogMode() is OzmGlobalLightSettings.EFogMode.eLinear
    assert settings.GetFogStart() == pytest.approx(0.3) and settings.GetFogEnd() == 1000.0
    settings.SetAmbientColor(OzmColor(0.1, 0.2, 0.3, 0.4))
    settings.SetFogEnable(True)
    settings.SetFogColor(OzmColor(1, 0, 0))
    settings.SetFogMode(OzmGlobalLightSettings.EFogMode.eExponential)
    settings.SetFogDensity(0.25)
    settings.SetShadowEnable(True)
    color = settings.GetAmbientColor()
    color.mRed = 0.9  # a copy
    assert rgba(settings.GetAmbientColor()) == pytest.approx([0.1, 0.2, 0.3, 0.4])
    assert settings.GetFogEnable() is True and rgba(settings.GetFogColor()) == [1, 0, 0, 1]
    assert settings.GetFogMode() is OzmGlobalLightSettings.EFogMode.eExponential
    assert settings.GetFogDensity() == 0.25 and settings.GetShadowEnable() is True
    with pytest.raises(TypeError):
        settings.SetFogMode(OzmGlobalLightSettings.eLinear)  # a plain int is not a member
    with pytest.raises(TypeError):
        settings.SetAmbientColor(None)


@pytest.mark.parametrize("setter, getter, value, stored", [
    ("SetFogStart", "GetFogStart", 5000.0, 1000.0),
    ("SetFogStart", "GetFogStart", -1.0, 0.0),
    ("SetFogEnd", "GetFogEnd", 0.1, 0.3),
    ("SetShadowIntensity", "GetShadowIntensity", 500.0, 300.0),
    ("SetShadowIntensity", "GetShadowIntensity", -2.0, 0.0),
    ("SetShadowIntensity", "GetShadowIntensity", 40.0, 40.0),
], ids=["fog-start-above-end", "fog-start-negative", "fog-end-below-start", "shadow-above-range",
        "shadow-negative", "shadow-in-range"])
def test_clamped_values(settings, setter, getter, value, stored):
    settings.RestoreDefaultSettings()
    getattr(settings, setter)(value)
    assert getattr(settings, getter)() == pytest.approx(stored)


def test_shadow_planes(settings):
    settings.RemoveAllShadowPlanes()
    status = OzmStatus()
    assert settings.GetShadowPlaneCount() == 0
    for index in (0, -1):
        assert settings.GetShadowPlane(index) is None
        assert settings.GetShadowPlane(index, status) is None
        assert status.GetCode() is OzmStatus.EStatusCode.eIndexOutOfRange
    plane = Plane()
    settings.AddShadowPlane(plane)
    plane.mEnable = False  # the settings keep their own copy
    stored = settings.GetShadowPlane(0, status)
    assert status.GetCode() is OzmStatus.EStatusCode.eSuccess
    assert stored.mEnable is True and vec(stored.mNormal) == [0, 1, 0, 0]
    stored.mEnable = False
    stored.mOrigin.Set(5, 0, 0, 0)
    again = settings.GetShadowPlane(0)
    assert again.mEnable is False and vec(again.mOrigin) == [5, 0, 0, 0]
    assert settings.GetShadowPlaneCount() == 1


def test_plane_views_are_detached_when_planes_change(settings):
    settings.RemoveAllShadowPlanes()
    settings.AddShadowPlane(Plane())
    view = settings.GetShadowPlane(0)
    origin = view.mOrigin
    settings.AddShadowPlane(Plane())  # may move the stored planes
    for read in (lambda: view.mEnable, lambda: origin[0]):
        with pytest.raises(RuntimeError, match="has been deleted"):
            read()
    view = settings.GetShadowPlane(1)
    for _ in range(3):
        settings.GetShadowPlane(0).mEnable = False  # dropped views, then one kept
    settings.RemoveAllShadowPlanes()
    with pytest.raises(RuntimeError, match="has been deleted"):
        view.mEnable
    assert settings.GetShadowPlaneCount() == 0 and settings.GetShadowPlane(0) is None


def test_copy_shares_the_settings(settings):
    settings.RestoreDefaultSettings()
    settings.AddShadowPlane(Plane())
    copy = OzmGlobalLightSettings(settings)
    copy.SetFogEnable(True)
    settings.SetShadowIntensity(12.0)
    assert settings.GetFogEnable() is True and copy.GetShadowIntensity() == 12.0
    # Plane views are one set for every sharer: a change of the planes
    # through either detaches the views handed out by both.
    views = [settings.GetShadowPlane(0), copy.GetShadowPlane(0)]
    views[1].mEnable = False
    assert views[0].mEnable is False
    copy.AddShadowPlane(Plane())
    for view in views:
        with pytest.raises(RuntimeError, match="has been deleted"):
            view.mEnable
    assert settings.GetShadowPlaneCount() == 2
    second = OzmGlobalLightSettings(copy)
    second.RemoveAllShadowPlanes()
    assert settings.GetShadowPlaneCount() == 0
    del copy, second  # the scene's settings stay
    assert settings.GetFogEnable() is True


def test_camera_settings(camera_settings):
    status = OzmStatus()
    assert camera_settings.SetDefaultCamera("Producer Top", status) is True
    assert camera_settings.GetDefaultCamera() == "Producer Top"
    assert camera_settings.SetDefaultCamera("nowhere", status) is False
    assert status.GetCode() is OzmStatus.EStatusCode.eFailure
    assert camera_settings.SetDefaultCamera(None, status) is False
    assert status.GetCode() is OzmStatus.EStatusCode.eInvalidParameter
    assert camera_settings.GetDefaultCamera() == "Producer Top"
    camera_settings.SetDefaultViewingMode(OzmGlobalCameraSettings.EViewingMode.eXRay)
    assert camera_settings.GetDefaultViewingMode() is OzmGlobalCameraSettings.EViewingMode.eXRay
    camera_settings.RestoreDefaultSettings()
    assert camera_settings.GetDefaultCamera() == "Producer Perspective"
    assert camera_settings.GetDefaultViewingMode() is OzmGlobalCameraSettings.EViewingMode.eStandard


def test_settings_go_with_their_scene(manager):
    scene = OzmScene.Create(manager, "scene")
    light, camera = scene.GlobalLightSettings(), scene.GlobalCameraSettings()
    assert scene.GlobalLightSettings() is light
    light.AddShadowPlane(Plane())
    plane = light.GetShadowPlane(0)
    origin = plane.mOrigin
    copy = OzmGlobalLightSettings(light)
    scene.Destroy()
    for use in (light.GetFogEnable, camera.GetDefaultCamera, lambda: plane.mEnable, lambda: origin[0]):
        with pytest.raises(RuntimeError, match="has been deleted"):
            use()
    # A sharer keeps the record it shares after the scene goes.
    assert copy.GetShadowPlaneCount() == 1
    copy.GetShadowPlane(0).mEnable = False
    copy.RemoveAllShadowPlanes()
    assert copy.GetShadowPlaneCount() == 0


PRODUCERS = [("Perspective", ozm.OZMSDK_CAMERA_PERSPECTIVE), ("Top", ozm.OZMSDK_CAMERA_TOP),
             ("Bottom", ozm.OZMSDK_CAMERA_BOTTOM), ("Front", ozm.OZMSDK_CAMERA_FRONT),
             ("Back", ozm.OZMSDK_CAMERA_BACK), ("Right", ozm.OZMSDK_CAMERA_RIGHT), ("Left", ozm.OZMSDK_CAMERA_LEFT)]


def test_new_scene_has_its_producer_cameras(manager):
    scene = OzmScene.Create(manager, "scene")
    settings = scene.GlobalCameraSettings()
    cameras = [getattr(settings, "GetCameraProducer" + view)() for view, _ in PRODUCERS]
    assert [type(camera) for camera in cameras] == [ozm.OzmCamera] * 7
    assert [camera.GetNode().GetName() for camera in cameras] == [name for _, name in PRODUCERS]
    assert all(settings.IsProducerCamera(camera) for camera in cameras)
    assert settings.IsProducerCamera(None) is False
    assert settings.GetDefaultCamera() == ozm.OZMSDK_CAMERA_PERSPECTIVE
    assert settings.GetCameraSwitcher() is None
    # The producer cameras stand outside the scene's node list.
    assert scene.GetNodeCount() == 1
    scene.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        cameras[0].GetName()


def test_producer_cameras_destroyed_by_a_script(manager):
    # The settings forget a camera that goes by another road, so recreating,
    # clearing and destroying never touch it again.
    scene = OzmScene.Create(manager, "scene")
    settings = scene.GlobalCameraSettings()
    settings.GetCameraProducerTop().GetNode().Destroy()
    settings.GetCameraProducerLeft().Destroy()
    assert settings.GetCameraProducerTop() is None and settings.GetCameraProducerLeft() is None
    switcher = ozm.OzmCameraSwitcher.Create(manager, "switcher")
    settings.SetCameraSwitcher(switcher)
    switcher.Destroy()
    assert settings.GetCameraSwitcher() is None
    scene.Clear()
    settings.CreateProducerCameras()
    assert settings.GetCameraProducerTop().GetNode().GetName() == ozm.OZMSDK_CAMERA_TOP
    settings.GetCameraProducerFront().GetNode().Destroy()
    scene.Destroy()
