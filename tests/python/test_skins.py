"""Deformers, skins and clusters from Python."""

import pytest

import ozm
from ozm import OzmAMatrix, OzmCluster, OzmDeformer, OzmSkin, OzmSubDeformer


@pytest.fixture
def skin(manager):
    return OzmSkin.Create(manager, "skin")


@pytest.fixture
def cluster(manager):
    return OzmCluster.Create(manager, "cluster")


def test_new_skin(skin):
    assert skin.GetClusterCount() == 0
    assert skin.GetControlPointIndicesCount() == 0
    assert skin.GetControlPointIndices() == []
    assert skin.GetControlPointBlendWeights() == []
    assert skin.GetSkinningType() is OzmSkin.EType.eRigid
    assert skin.GetDeformAccuracy() == 50.0
    assert skin.GetDeformerType() is OzmDeformer.EDeformerType.eSkin
    assert skin.GetGeometry() is None
    assert skin.GetCluster(-1) is None and skin.GetCluster(0) is None


def test_unbound_type_getters_answer_the_class_constant(skin, cluster):
    assert OzmDeformer.GetDeformerType(skin) is OzmDeformer.EDeformerType.eUnknown
    assert OzmSkin.GetDeformerType(skin) is OzmDeformer.EDeformerType.eSkin
    assert OzmSubDeformer.GetSubDeformerType(cluster) is OzmSubDeformer.EType.eUnknown
    assert cluster.GetSubDeformerType() is OzmSubDeformer.EType.eCluster


def test_weight_lists_are_new_copies(skin, cluster):
    skin.AddControlPointIndex(3)
    skin.AddControlPointIndex(4, 1.5)
    skin.AddControlPointIndex(-1, 0.5)
    assert skin.GetControlPointIndices() == [3, 4]
    assert skin.GetControlPointBlendWeights() == [0.0, 1.0]

    cluster.AddControlPointIndex(2, 1.5)
    with pytest.raises(TypeError):
        cluster.AddControlPointIndex(2)
    indices = cluster.GetControlPointIndices()
    indices.append(9)
    assert cluster.GetControlPointIndicesCount() == 1
    assert cluster.GetControlPointWeights() == [1.5]

    cluster.SetControlPointIWCount(3)
    assert cluster.GetControlPointIndices() == [2, 0, 0]
    assert cluster.GetControlPointWeights() == [1.5, 0.0, 0.0]
    cluster.SetControlPointIWCount(-1)
    assert cluster.GetControlPointIndicesCount() == 3
    cluster.SetControlPointIWCount(0)
    assert cluster.GetControlPointWeights() == []


def test_cluster_matrix_getters_fill_and_return_their_argument(cluster):
    m = OzmAMatrix()
    m.SetT(ozm.OzmVector4(1, 2, 3))
    r = cluster.GetTransformLinkMatrix(m)
    assert r is m
    assert m == OzmAMatrix()

    moved = OzmAMatrix()
    moved.SetT(ozm.OzmVector4(4, 5, 6))
    cluster.SetTransformParentMatrix(moved)
    assert cluster.IsTransformParentSet()
    out = OzmAMatrix()
    assert cluster.GetTransformParentMatrix(out) is out and out == moved
    cluster.Reset()
    assert not cluster.IsTransformParentSet()
    with pytest.raises(TypeError):
        cluster.GetTransformMatrix(None)


def test_skin_on_a_geometry(manager, skin, cluster):
    geometry = ozm.OzmGeometry.Create(manager, "geometry")
    assert geometry.AddDeformer(skin) == 0
    found = geometry.GetDeformer(0)
    assert isinstance(found, OzmSkin) and found == skin
    assert skin.GetGeometry() == geometry
    assert (skin == cluster) is False

    assert skin.AddCluster(None) is False
    assert skin.AddCluster(cluster)
    assert isinstance(skin.GetCluster(0), OzmCluster)
    assert skin.RemoveCluster(cluster) == cluster
    assert skin.RemoveCluster(cluster) is None
    assert skin.SetGeometry(None) and skin.GetGeometry() is None

    skin.SetSkinningType(OzmSkin.EType.eDualQuaternion)
    assert skin.GetSkinningType() is OzmSkin.EType.eDualQuaternion
    with pytest.raises(TypeError):
        skin.SetSkinningType(OzmSkin.eBlend)


def test_links(manager, cluster):
    a = ozm.OzmNode.Create(manager, "A")
    b = ozm.OzmNode.Create(manager, "B")
    cluster.SetLink(None)
    assert cluster.GetLink() is None
    cluster.SetLink(a)
    cluster.SetLink(b)
    assert cluster.GetLink() == a
    cluster.SetAssociateModel(b)
    assert cluster.GetAssociateModel() == b
    cluster.SetLinkMode(OzmCluster.ELinkMode.eTotalOne)
    cluster.Reset()
    assert cluster.GetLink() == b
    assert cluster.GetAssociateModel() is None
    assert cluster.GetLinkMode() is OzmCluster.ELinkMode.eAdditive
