"""Optical-marker files from Python: the registry lists the four formats
for reading and writing, an import hangs its markers below a node whose
attribute is an optical reference, and an optical reference made by hand
is one."""

import pytest

import ozm

FORMATS = [
    ("trc", "Motion Analysis TRC (*.trc)"),
    ("c3d", "Vicon C3D (*.c3d)"),
    ("aoa", "Adaptive Optics AOA (*.aoa)"),
    ("mcd", "Superfluo MCD (*.mcd)"),
]


@pytest.mark.parametrize("extension,description", FORMATS, ids=[f[0] for f in FORMATS])
def test_registry_lists_reader_and_writer(manager, extension, description):
    registry = manager.GetIOPluginRegistry()
    reader = registry.FindReaderIDByExtension(extension)
    writer = registry.FindWriterIDByExtension(extension)
    assert reader >= 0 and writer >= 0
    assert registry.GetReaderFormatDescription(reader) == description
    assert registry.GetWriterFormatDescription(writer) == description


def test_import_builds_markers_under_an_optical_reference(manager, tmp_path):
    path = tmp_path / "take.mcd"
    path.write_text("frames = 2 markers = 2 Hz = 30\n1 2 3\n4 5 6\n0 0 0\n7 8 9\n")
    settings = ozm.OzmIOSettings.Create(manager, "settings")
    scene = ozm.OzmScene.Create(manager, "scene")
    importer = ozm.OzmImporter.Create(manager, "")
    assert importer.Initialize(str(path), -1, settings)
    assert importer.Import(scene), importer.GetStatus().GetErrorString()
    importer.Destroy()
    reference = scene.GetRootNode().FindChild("MCD:optical")
    attribute = reference.GetNodeAttribute()
    assert isinstance(attribute, ozm.OzmOpticalReference)
    assert attribute.GetAttributeType() == ozm.OzmNodeAttribute.EType.eOpticalReference
    assert reference.GetOpticalReference() is not None
    assert [reference.GetChild(i).GetName() for i in range(reference.GetChildCount())] == ["Marker1", "Marker2"]
    assert reference.GetChild(0).GetMarker().GetType() == ozm.OzmMarker.EType.eOptical


def test_optical_reference_made_by_hand(manager):
    scene = ozm.OzmScene.Create(manager, "scene")
    attribute = ozm.OzmOpticalReference.Create(scene, "ref")
    assert attribute.GetClassId().Is(ozm.OzmOpticalReference.ClassId)
    assert attribute.GetTypeName() == "Optical"
    node = ozm.OzmNode.Create(scene, "n")
    node.SetNodeAttribute(attribute)
    assert node.GetOpticalReference() is attribute
    assert node.GetMarker() is None
