import pytest

import ozm
from ozm import OzmLayerElement as Element

E = Element.EType


@pytest.fixture
def container(manager):
    return ozm.OzmLayerContainer.Create(manager, "mesh")


@pytest.fixture
def layer(container):
    return container.GetLayer(container.CreateLayer())


# (type, UV flag, class Create makes; None: nothing)
TYPES = [
    (E.eUnknown, False, None),
    (E.eNormal, False, ozm.OzmLayerElementNormal),
    (E.eNormal, True, ozm.OzmLayerElementNormal),
    (E.eMaterial, False, ozm.OzmLayerElementMaterial),
    (E.eUV, False, ozm.OzmLayerElementUV),
    (E.eVertexCrease, False, ozm.OzmLayerElementCrease),
    (E.eEdgeCrease, False, ozm.OzmLayerElementCrease),
    (E.eHole, False, ozm.OzmLayerElement),
    (E.eUserData, False, None),
    (E.eVisibility, False, ozm.OzmLayerElementVisibility),
    (E.eTextureDiffuse, False, ozm.OzmLayerElementTexture),
    (E.eTextureDiffuse, True, ozm.OzmLayerElementUV),
    (E.eTextureBump, False, ozm.OzmLayerElementTexture),
    (E.eTextureBump, True, ozm.OzmLayerElementUV),
    (E.eTextureDisplacementVector, True, ozm.OzmLayerElementUV),
    (E.eTypeCount, False, None),
    (E.eTypeCount, True, None),
]


@pytest.mark.parametrize("kind,is_uv,cls", TYPES,
                         ids=lambda v: getattr(v, "name", None) or ("uv" if v is True else None))
def test_create_get_and_set_by_type(layer, kind, is_uv, cls):
    created = layer.CreateLayerElementOfType(kind, is_uv)
    if cls is None:
        assert created is None and layer.GetLayerElementOfType(kind, is_uv) is None
        return
    assert type(created) is cls and created.GetName() == ""
    assert layer.GetLayerElementOfType(kind, is_uv) is created
    if kind.value >= E.eTextureDiffuse.value:
        assert layer.GetLayerElementOfType(kind, not is_uv) is None
    layer.CreateLayerElementOfType(kind, is_uv)
    assert layer.GetLayerElementOfType(kind, is_uv) is not created


def test_uv_slot_is_the_diffuse_uv_slot(layer):
    uv = ozm.OzmLayerElementUV()
    layer.SetUVs(uv)
    assert layer.GetLayerElementOfType(E.eUV) is uv and layer.GetUVs() is uv
    layer.SetUVs(None)
    assert layer.GetLayerElementOfType(E.eUV) is None and layer.GetUVs(E.eTextureDiffuse) is None
    created = layer.CreateLayerElementOfType(E.eUV)
    assert layer.GetUVs(E.eTextureDiffuse) is created


def test_values_outside_the_channels_change_nothing(layer):
    uv, texture = ozm.OzmLayerElementUV(), ozm.OzmLayerElementTexture()
    layer.SetUVs(uv, E.eNormal)
    layer.SetTextures(E.eNormal, texture)
    assert layer.GetUVs(E.eNormal) is None and layer.GetTextures(E.eUV) is None
    assert layer.GetNormals() is None and layer.GetUVSetCount() == 0
    with pytest.raises(TypeError):
        layer.GetUVs(6)


def test_slot_setters_and_getters(layer):
    vertex, edge = ozm.OzmLayerElementCrease(), ozm.OzmLayerElementCrease()
    layer.SetVertexCrease(vertex)
    layer.SetEdgeCrease(edge)
    assert layer.GetVertexCrease() is vertex and layer.GetEdgeCrease() is edge
    layer.SetVertexCrease(None)
    assert layer.GetVertexCrease() is None
    with pytest.raises(TypeError):
        layer.SetNormals(ozm.OzmLayerElementUV())


def test_uv_set_channels(layer):
    layer.CreateLayerElementOfType(E.eTextureBump, True)
    layer.CreateLayerElementOfType(E.eUV)
    assert layer.GetUVSetCount() == 2
    channels = layer.GetUVSetChannels()
    assert type(channels) is ozm.OzmLayerElementTypeArray
    assert list(channels) == [E.eTextureDiffuse, E.eTextureBump]
    assert [c.value for c in channels] == [14, 24]


def test_layers_by_kind(container):
    for _ in range(3):
        container.CreateLayer()
    assert container.GetLayer(-1) is None and container.GetLayer(3) is None
    container.GetLayer(0).CreateLayerElementOfType(E.eNormal)
    container.GetLayer(2).CreateLayerElementOfType(E.eNormal)
    assert container.GetLayerCount() == 3
    assert container.GetLayerCount(E.eNormal) == 2 and container.GetLayerCount(E.eNormal, True) == 0
    assert container.GetLayerIndex(1, E.eNormal) == 2 and container.GetLayerIndex(0, E.eNormal, True) == 0
    assert container.GetLayer(1, E.eNormal) is container.GetLayer(2)
    assert container.GetLayerTypedIndex(2, E.eNormal) == 1
    assert container.GetLayerTypedIndex(1, E.eNormal) == -1
    assert container.GetLayerIndex(5, E.eNormal) == -1 and container.GetLayer(5, E.eNormal) is None


def test_convert_direct_to_index_to_direct(container, layer):
    assert container.ConvertDirectToIndexToDirect(0) is False
    materials = layer.CreateLayerElementOfType(E.eMaterial)
    for _ in range(3):
        materials.GetDirectArray().Add(None)
    assert container.ConvertDirectToIndexToDirect(0) is True
    assert list(materials.GetIndexArray()) == [0, 1, 2]
    assert container.ConvertDirectToIndexToDirect(0) is False
    assert container.ConvertDirectToIndexToDirect(7) is False


def test_container_is_an_object_class(manager, container):
    assert ozm.OzmLayerContainer.Create(None, "x") is None
    assert isinstance(container, ozm.OzmNodeAttribute)
    assert container.GetClassId().GetName() == "OzmLayerContainer"
    assert ozm.OzmLayerContainer.Create(manager, "x") == container
    with pytest.raises(TypeError):
        ozm.OzmLayer()
