import pytest

import ozm
from ozm import OzmVector4 as V4


@pytest.fixture
def geometry(manager):
    return ozm.OzmGeometry.Create(manager, "g")


def test_control_point_views_write_through_and_reads_copy(geometry):
    assert geometry.GetControlPoints() == []
    geometry.InitControlPoints(3)
    points = geometry.GetControlPoints()
    assert len(points) == 3
    points[1].Set(1, 2, 3)
    assert list(geometry.GetControlPointAt(1)) == [1, 2, 3, 1]

    copy = geometry.GetControlPointAt(1)
    copy.Set(9, 9, 9)
    assert list(geometry.GetControlPointAt(1)) == [1, 2, 3, 1]
    assert list(geometry.GetControlPointAt(3)) == [0, 0, 0, 0]
    assert list(geometry.GetControlPointAt(-1)) == [0, 0, 0, 0]


def test_elements_and_uv_sets(geometry):
    assert geometry.GetElementNormal() is None
    assert geometry.GetElementNormalCount() == 0
    normals = geometry.CreateElementNormal()
    assert isinstance(normals, ozm.OzmLayerElementNormal)
    assert geometry.RemoveElementNormal(None) is False
    assert geometry.RemoveElementNormal(normals) is True
    assert geometry.RemoveElementNormal(normals) is False

    first = geometry.CreateElementUV("map")
    assert geometry.CreateElementUV("map") is None
    assert geometry.GetElementUV("map") is first
    assert geometry.GetElementUV("other") is None
    names = ["kept"]
    geometry.GetUVSetNames(names)
    geometry.GetUVSetNames(names)
    assert [str(n) for n in names[1:]] == ["map", "map"]
    assert names[0] == "kept"
    with pytest.raises(TypeError):
        geometry.GetUVSetNames(("not", "a", "list"))

    geometry.InitNormals(None)
    geometry.InitTangents(None)
    geometry.InitControlPoints(4)
    geometry.InitNormals(6)
    assert geometry.GetElementNormal().GetDirectArray().GetCount() == 6


def test_unbound_calls_run_the_class_implementation(manager):
    shape = ozm.OzmShape.Create(manager, "s")
    assert shape.GetAttributeType() == ozm.OzmNodeAttribute.EType.eShape
    assert ozm.OzmNodeAttribute.GetAttributeType(shape) == ozm.OzmNodeAttribute.EType.eUnknown
    geometry = ozm.OzmGeometry.Create(manager, "g")
    assert ozm.OzmGeometry.GetAttributeType(geometry) == ozm.OzmNodeAttribute.EType.eUnknown


def test_deformers_and_shapes(manager, geometry):
    status = ozm.OzmStatus()
    assert geometry.AddDeformer(None) == -1
    assert geometry.GetDeformer(5, status) is None
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eIndexOutOfRange
    assert geometry.GetDeformer(0, ozm.OzmDeformer.EDeformerType.eSkin, status) is None
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eFailure
    assert str(status.GetErrorString()) == "Cannot retrieve deformer"

    # No blend shapes yet.
    shape = ozm.OzmShape.Create(manager, "s")
    assert geometry.GetShapeCount() == 0
    assert geometry.GetShapeCount(0, 0) == -1
    assert geometry.GetShape(0, 0, 0) is None
    assert geometry.AddShape(0, 0, shape) is False
    assert geometry.AddShape(0, 0, None, 100.0, status) is False
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eInvalidParameter
    assert geometry.GetDefaultShape(0, 0) == 0.0
    geometry.SetDefaultShape(0, 0, 50.0)
    assert geometry.GetShapeChannel(0, 0, None, False, status) is None
    assert status.GetCode() == ozm.OzmStatus.EStatusCode.eFailure

    blend = ozm.OzmBlendShape.Create(manager, "bs")
    channel = ozm.OzmBlendShapeChannel.Create(manager, "ch")
    assert blend.AddBlendShapeChannel(channel)
    assert geometry.AddDeformer(blend) == 0
    assert isinstance(geometry.GetDeformer(0), ozm.OzmBlendShape)
    assert geometry.AddShape(0, 0, shape, 60.0)
    assert geometry.GetShape(0, 0, 0) is shape
    assert shape.GetBaseGeometry() is geometry
    geometry.SetDefaultShape(channel, 25.0)
    assert channel.DeformPercent.Get() == 25.0
    assert geometry.GetDefaultShape(None) == 0.0

    pivot = ozm.OzmAMatrix()
    pivot.SetT(V4(1, 0, 0))
    geometry.SetPivot(pivot)
    out = ozm.OzmAMatrix()
    assert geometry.GetPivot(out) is out
    assert out == pivot


def test_channel_full_weights(manager):
    channel = ozm.OzmBlendShapeChannel.Create(manager, "ch")
    assert channel.GetTargetShapeFullWeights() == []
    assert channel.GetSubDeformerType() == ozm.OzmSubDeformer.EType.eBlendShapeChannel
    s1, s2, s3 = (ozm.OzmShape.Create(manager, n) for n in ("s1", "s2", "s3"))
    assert channel.AddTargetShape(None) is False
    channel.AddTargetShape(s1)
    channel.AddTargetShape(s2, 50.0)
    assert channel.GetTargetShapeFullWeights() == [100.0, 50.0]
    assert channel.RemoveTargetShape(s3) is None
    assert channel.GetTargetShapeIndex(s3) == -1
    assert channel.RemoveTargetShape(s1) is s1
    assert channel.GetTargetShapeFullWeights() == [50.0]
    assert channel.GetTargetShape(0) is s2
    # A target that joined from its own side reads 100.
    assert s3.SetBlendShapeChannel(channel)
    assert channel.GetTargetShapeFullWeights() == [50.0, 100.0]
    channel.Reset()
    assert channel.GetTargetShapeCount() == 0
    assert channel.GetTargetShapeFullWeights() == []


def test_shape_identity_and_comparison(manager):
    blend = ozm.OzmBlendShape.Create(manager, "bs")
    other = ozm.OzmBlendShape.Create(manager, "bs")
    channel = ozm.OzmBlendShapeChannel.Create(manager, "ch")
    # No wrapper of the shape survives this call, so the next reads make new ones.
    channel.AddTargetShape(ozm.OzmShape.Create(manager, "s"))
    generic = channel.GetSrcObject(0)
    assert type(generic) is ozm.OzmGeometryBase
    shape = channel.GetTargetShape(0)
    assert type(shape) is ozm.OzmShape

    assert (blend == shape) is False
    assert (blend != shape) is True
    assert (channel == shape) is False
    assert blend == blend
    assert (blend == other) is False

    assert shape.IsLegacyStyle() and not shape.IsAbsoluteMode()
    shape.SetAbsoluteMode(True)
    assert not shape.IsAbsoluteMode()
    shape.SetLegacyStyle(False)
    assert shape.IsAbsoluteMode()
    shape.Reset()
    assert shape.GetBlendShapeChannel() is None
