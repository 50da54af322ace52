"""Objects scripts reach only through the class registry and their
properties: asset libraries, which arrive as documents; the processors; and
the camera manipulator, which takes charge of the camera connected to it,
refuses animated ones and is never written to files."""

import math

import pytest

import ozm
from ozm import OzmAMatrix, OzmCamera, OzmDouble3, OzmExporter, OzmImporter, OzmNode, OzmScene, OzmVector4


def make(manager, name, container=None):
    class_id = manager.FindClass(name)
    assert class_id.IsValid(), name
    return manager.CreateNewObjectFromClassId(class_id, name, container)


def read(obj, name, typed):
    prop = obj.FindProperty(name)
    assert prop.IsValid(), name
    return typed(prop).Get()


def test_library_arrives_as_a_document_with_its_info(manager):
    library = make(manager, "OzmLibrary")
    assert type(library) is ozm.OzmDocument
    assert library.GetClassId().GetName() == "OzmLibrary"
    assert library.GetClassId().Is(ozm.OzmDocument.ClassId)
    info = library.GetDocumentInfo()
    assert read(info, "SystemLibrary", ozm.OzmPropertyBool1) is False
    assert read(info, "LocalizationPrefix", ozm.OzmPropertyString) == ""


PROCESSOR_SETTINGS = {
    "OzmProcessor": {},
    "OzmProcessorXRefCopy": {"OutputDirectory": "", "UpdateProperties": True, "TrackUpdatedProperties": False,
                             "ForceCopy": True, "CopyFileTimes": True},
    "OzmProcessorXRefCopyUserLibrary": {"CopyAllAssets": False, "CopyExternalAssets": True,
                                        "CopyAbsoluteUrlAssets": False, "ForceCopy": True},
    "OzmProcessorShaderDependency": {"RootProcessPath": "", "CleanupOnDestroy": True, "AdditionalIncludePaths": ""},
    "OzmCameraManipulator": {"ViewportWidth": 0.0, "Smooth": True, "SmoothSpeed": 10.0, "InvertX": False,
                             "InvertY": False, "Restore": False},
}


@pytest.mark.parametrize("name", sorted(PROCESSOR_SETTINGS))
def test_tools_arrive_as_objects_with_their_settings(manager, name):
    tool = make(manager, name)
    assert type(tool) is ozm.OzmObject
    assert tool.GetClassId().GetName() == name
    typed = {bool: ozm.OzmPropertyBool1, float: ozm.OzmPropertyDouble1, str: ozm.OzmPropertyString}
    for prop, expected in PROCESSOR_SETTINGS[name].items():
        assert read(tool, prop, typed[type(expected)]) == expected, prop


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "scene")


def add_camera(scene, name, eye, interest):
    node = OzmNode.Create(scene, name)
    camera = OzmCamera.Create(scene, name)
    node.SetNodeAttribute(camera)
    scene.GetRootNode().AddChild(node)
    node.LclTranslation.Set(OzmDouble3(*eye))
    node.LclRotation.Set(OzmDouble3(1.0, 2.0, 3.0))
    camera.InterestPosition.Set(OzmDouble3(*interest))
    camera.UpVector.Set(OzmDouble3(0.0, 1.0, 0.0))
    return camera


def x_axis(node):
    rotation = node.LclRotation.Get()
    m = OzmAMatrix()
    m.SetR(OzmVector4(rotation[0], rotation[1], rotation[2]))
    row = m.GetRow(0)
    return [row[0], row[1], row[2]]


def test_manipulator_aims_the_camera_connected_to_it(manager, scene):
    manipulator = make(manager, "OzmCameraManipulator", scene)
    camera = add_camera(scene, "cam", (0.0, 0.0, 10.0), (0.0, 0.0, 0.0))
    assert manipulator.FindProperty("Camera").ConnectSrcObject(camera)
    assert x_axis(camera.GetNode()) == pytest.approx([0.0, 0.0, 1.0], abs=1e-9)
    assert all(math.isfinite(v) for v in camera.GetNode().LclRotation.Get())


def test_manipulator_refuses_an_animated_camera(manager, scene):
    stack = ozm.OzmAnimStack.Create(scene, "take")
    layer = ozm.OzmAnimLayer.Create(scene, "layer")
    stack.AddMember(layer)
    manipulator = make(manager, "OzmCameraManipulator", scene)
    camera = add_camera(scene, "cam", (0.0, 0.0, 10.0), (0.0, 0.0, 0.0))
    curve = camera.GetNode().LclRotation.GetCurve(layer, True)
    for second, value in ((0, 0.0), (1, 90.0)):
        index, _ = curve.KeyAdd(ozm.OzmTime(second * 141120000))
        curve.KeySetValue(index, value)
    assert not manipulator.FindProperty("Camera").ConnectSrcObject(camera)
    assert manipulator.FindProperty("Camera").GetSrcObjectCount() == 0
    assert camera.GetNode().LclRotation.Get()[0] == 1.0


def test_manipulator_is_not_written_to_files(manager, scene, tmp_path):
    manipulator = make(manager, "OzmCameraManipulator", scene)
    manipulator.SetName("TheManipulator")
    camera = add_camera(scene, "cam", (0.0, 0.0, 10.0), (0.0, 0.0, 0.0))
    assert manipulator.FindProperty("Camera").ConnectSrcObject(camera)
    assert not manipulator.GetObjectFlags(ozm.OzmObject.EObjectFlag.eSavable)
    path = tmp_path / "scene.ozm"
    exporter = OzmExporter.Create(manager, "")
    assert exporter.Initialize(str(path), 1)
    assert exporter.Export(scene)
    exporter.Destroy()
    text = path.read_text(encoding="utf-8", errors="replace")
    assert "TheManipulator" not in text and "OzmCameraManipulator" not in text
    assert "cam" in text

    loaded = OzmScene.Create(manager, "loaded")
    importer = OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path))
    assert importer.Import(loaded)
    importer.Destroy()
    names = [loaded.GetSrcObject(i).GetName() for i in range(loaded.GetSrcObjectCount())]
    assert "TheManipulator" not in names and "cam" in names
