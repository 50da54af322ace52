import pytest

from ozm import (OzmAxisSystem, OzmColor, OzmGlobalSettings, OzmScene, OzmString, OzmSystemUnit, OzmTime,
                 OzmTimeSpan)

SECOND = 141120000


@pytest.fixture
def settings(manager):
    return OzmScene.Create(manager, "Scene").GetGlobalSettings()


def test_defaults(settings):
    assert settings.GetClassId().GetName() == "OzmGlobalSettings"
    assert OzmGlobalSettings.GetClassId(settings).GetName() == "OzmGlobalSettings"
    assert settings.GetAxisSystem() == OzmAxisSystem.posewright
    assert settings.GetSystemUnit() == OzmSystemUnit.cm
    assert settings.GetOriginalUpAxis() == -1
    assert settings.GetDefaultCamera() == "Producer Perspective"
    span = settings.GetTimelineDefaultTimeSpan()
    assert span.GetStart().Get() == 0 and span.GetStop().Get() == SECOND


def test_axis_system_and_units(settings):
    settings.SetAxisSystem(OzmAxisSystem.VaskoZUp)
    assert settings.GetAxisSystem() == OzmAxisSystem.VaskoZUp
    settings.SetOriginalUpAxis(OzmAxisSystem.VaskoZUp)
    up, _ = OzmAxisSystem.VaskoZUp.GetUpVector()
    assert settings.GetOriginalUpAxis() == int(up.value) - 1 == 2
    settings.SetSystemUnit(OzmSystemUnit(2.54, 3.0))
    unit = settings.GetSystemUnit()
    assert unit.GetScaleFactor() == 2.54 and unit.GetMultiplier() == 1.0
    settings.SetOriginalSystemUnit(OzmSystemUnit.m)
    assert settings.GetOriginalSystemUnit() == OzmSystemUnit.m
    assert settings.GetSystemUnit().GetScaleFactor() == 2.54


def test_colour_camera_and_time(settings):
    settings.SetAmbientColor(OzmColor(0.25, 0.5, 0.75, 0.1))
    ambient = settings.GetAmbientColor()
    assert [ambient.mRed, ambient.mGreen, ambient.mBlue, ambient.mAlpha] == [0.25, 0.5, 0.75, 1.0]
    assert settings.SetDefaultCamera("Producer Top")
    camera = settings.GetDefaultCamera()
    assert type(camera) is OzmString and camera == "Producer Top"
    assert settings.SetDefaultCamera(None) is False and settings.GetDefaultCamera() == "Producer Top"
    settings.SetTimeMode(OzmTime.EMode.eFrames24)
    assert settings.GetTimeMode() is OzmTime.EMode.eFrames24
    with pytest.raises(TypeError):
        settings.SetTimeMode(OzmTime.eFrames24)


def test_time_span_is_a_copy(settings):
    span = settings.GetTimelineDefaultTimeSpan()
    span.Set(OzmTime(5), OzmTime(10 * SECOND))
    assert settings.GetTimelineDefaultTimeSpan().GetStop().Get() == SECOND
    settings.SetTimelineDefaultTimeSpan(span)
    stored = settings.GetTimelineDefaultTimeSpan()
    assert stored is not settings.GetTimelineDefaultTimeSpan()
    assert stored.GetStart().Get() == 5 and stored.GetStop().Get() == 10 * SECOND
    with pytest.raises(TypeError):
        settings.SetTimelineDefaultTimeSpan(None)


def test_create_and_compare(manager, settings):
    made, other = OzmGlobalSettings.Create(manager, "made"), OzmGlobalSettings.Create(manager, "other")
    assert type(made) is OzmGlobalSettings
    made.SetAmbientColor(OzmColor(1, 0, 0))
    assert made != other and not (made == other)
    assert (made == None) is False  # noqa: E711
    assert OzmGlobalSettings.Create(None, "x") is None
