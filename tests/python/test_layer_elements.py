import gc
import math

import pytest

import ozm
from ozm import EOzmType as T, OzmLayerElement as Element

E = Element.EType
S = ozm.LockAccessStatus.ELockAccessStatus


@pytest.fixture
def container(manager):
    return ozm.OzmLayerContainer.Create(manager, "mesh")


@pytest.fixture
def layer(container):
    return container.GetLayer(container.CreateLayer())


# ---- Kinds as Python sees them -----------------------------------------------------

KIND_RESULTS = [
    (E.eNormal, "OzmLayerElementNormal"),
    (E.eBiNormal, "OzmLayerElementBinormal"),
    (E.eTangent, "OzmLayerElementTangent"),
    (E.eMaterial, "OzmLayerElementMaterial"),
    (E.ePolygonGroup, "OzmLayerElementPolygonGroup"),
    (E.eUV, "OzmLayerElementUV"),
    (E.eVertexColor, "OzmLayerElementVertexColor"),
    (E.eSmoothing, "OzmLayerElementSmoothing"),
    (E.eVertexCrease, "OzmLayerElementCrease"),
    (E.eEdgeCrease, "OzmLayerElementCrease"),
    (E.eHole, "OzmLayerElement"),
    (E.eVisibility, "OzmLayerElementVisibility"),
    (E.eTextureSpecular, "OzmLayerElementTexture"),
]


@pytest.mark.parametrize("kind,class_name", KIND_RESULTS, ids=lambda v: getattr(v, "name", None))
def test_elements_come_back_as_their_kind(layer, kind, class_name):
    created = layer.CreateLayerElementOfType(kind)
    assert type(created).__name__ == class_name
    assert created.GetName() == ""
    found = layer.GetLayerElementOfType(kind)
    assert type(found).__name__ == class_name and found is created


def test_kind_create_gives_live_typed_arrays(container):
    normals = ozm.OzmLayerElementNormal.Create(container, "n")
    assert normals.GetName() == "n" and normals.GetReferenceMode() is Element.EReferenceMode.eDirect
    direct = normals.GetDirectArray()
    assert type(direct) is ozm.OzmLayerElementArrayTemplate_OzmVector4
    assert type(normals.GetIndexArray()) is ozm.OzmLayerElementArrayTemplate_int
    direct.Add(ozm.OzmVector4(0, 0, 1, 0))
    assert normals.GetDirectArray() is direct and direct.GetCount() == 1
    texture = ozm.OzmLayerElementTexture.Create(None, "t")
    assert texture.GetReferenceMode() is Element.EReferenceMode.eIndexToDirect
    assert type(texture.GetDirectArray()) is ozm.OzmLayerElementArrayTemplate_HOzmTexture
    texture.Destroy()


# ---- Static tables -----------------------------------------------------------------------


def test_static_table_values():
    assert Element.sTextureNames(2) == "LayerElementEmissive_Textures"
    assert Element.sTextureNames(17) is None and Element.sTextureUVNames(17) is None
    assert Element.sTextureUVNames(11) == "LayerElementTransparentUV"
    assert Element.sNonTextureNames(6) == "LayerElementColor"
    assert Element.sTextureChannelNames(16) == "VectorDisplacementColor"
    assert Element.sTextureDataTypes(10).GetName() == ozm.OzmMaterialBumpDT.GetName()
    assert (Element.sTypeTextureStartIndex(), Element.sTypeTextureEndIndex(), Element.sTypeTextureCount()) == (14, 30, 17)
    assert (Element.sTypeNonTextureStartIndex(), Element.sTypeNonTextureEndIndex(),
            Element.sTypeNonTextureCount()) == (1, 13, 13)
    assert ozm.OzmLayerElementUV().sTypeTextureCount() == 17


@pytest.mark.parametrize("table,bad", [
    ("sTextureNames", 18), ("sTextureNames", -1), ("sTextureUVNames", 18), ("sNonTextureNames", 13),
    ("sNonTextureNames", -1), ("sTextureChannelNames", 17), ("sTextureDataTypes", 17), ("sTextureDataTypes", -1),
], ids=lambda v: str(v))
def test_static_tables_refuse_indices_outside_them(table, bad):
    with pytest.raises(IndexError, match="sequence index out of range"):
        getattr(Element, table)(bad)


# ---- Constructed elements ---------------------------------------------------------------


def test_constructed_elements_have_no_arrays_and_answer_without_them():
    normals = ozm.OzmLayerElementNormal()
    assert normals.GetMappingMode() is Element.EMappingMode.eNone
    assert normals.GetReferenceMode() is Element.EReferenceMode.eDirect
    assert normals.GetName() == "" and normals.GetDirectArray() is None and normals.GetIndexArray() is None
    assert normals.Clear() is False
    assert normals.RemapIndexTo(Element.EMappingMode.eByPolygonVertex) == -1
    assert (normals == ozm.OzmLayerElementNormal()) is False
    assert normals != ozm.OzmLayerElementNormal()
    texture = ozm.OzmLayerElementTexture()
    assert texture.GetReferenceMode() is Element.EReferenceMode.eIndexToDirect
    assert texture.GetBlendMode() is ozm.OzmLayerElementTexture.EBlendMode.eTranslucent
    assert texture.GetAlpha() == 1.0
    with pytest.raises(TypeError):
        ozm.OzmLayerElementUV(None)


def test_base_elements_compare_by_name_and_modes():
    a, b = Element(), Element()
    a.SetName("x")
    assert a != b
    b.SetName("x")
    assert a == b
    b.SetMappingMode(Element.EMappingMode.eByEdge)
    assert a != b
    assert (a == 3) is False


def test_copy_constructor_copies_both_arrays(container):
    source = ozm.OzmLayerElementUV.Create(container, "uv")
    source.SetReferenceMode(Element.EReferenceMode.eIndexToDirect)
    source.GetDirectArray().Add(ozm.OzmVector2(1, 2))
    source.GetIndexArray().Add(0)
    copy = ozm.OzmLayerElementUV(source)
    assert copy.GetName() == "uv" and copy == source
    assert copy.GetDirectArray() is not source.GetDirectArray()
    source.Destroy()
    copy.GetDirectArray().Add(ozm.OzmVector2(3, 4))
    assert copy.GetDirectArray().GetCount() == 2 and copy.GetIndexArray()[0] == 0


def test_template_equality_uses_the_right_operands_mode(container):
    a = ozm.OzmLayerElementCrease.Create(container, "c")
    b = ozm.OzmLayerElementCrease.Create(container, "c")
    a.GetDirectArray().Add(0.5)
    b.GetDirectArray().Add(0.5)
    a.GetIndexArray().Add(3)
    assert a == b
    b.GetDirectArray().SetAt(0, -0.5)
    assert a != b


def test_fixed_reference_mode_and_assignment_of_creases(container):
    crease = ozm.OzmLayerElementCrease.Create(container, "c")
    crease.SetReferenceMode(Element.EReferenceMode.eIndex)
    assert crease.GetReferenceMode() is Element.EReferenceMode.eDirect
    Element.SetReferenceMode(crease, Element.EReferenceMode.eIndex)
    assert crease.GetReferenceMode() is Element.EReferenceMode.eIndex

    source = ozm.OzmLayerElementCrease.Create(container, "source")
    source.GetDirectArray().Add(2.0)
    target = ozm.OzmLayerElementCrease.Create(container, "target")
    target.GetIndexArray().Add(7)
    ozm.assign(target, source)
    assert target.GetDirectArray()[0] == 2.0 and target.GetIndexArray().GetCount() == 1
    assert target.GetName() == "target"


@pytest.mark.parametrize("value,stored", [(2.5, 1.0), (-1.0, 0.0), (0.25, 0.25)], ids=str)
def test_texture_alpha_is_clamped(value, stored):
    texture = ozm.OzmLayerElementTexture()
    texture.SetAlpha(value)
    assert texture.GetAlpha() == stored


def test_texture_alpha_keeps_nan():
    texture = ozm.OzmLayerElementTexture()
    texture.SetAlpha(float("nan"))
    assert math.isnan(texture.GetAlpha())


# ---- Lifetimes ---------------------------------------------------------------------------


def test_dtor_runs_when_destroy_frees_a_python_element():
    calls = []

    class Tracked(ozm.OzmLayerElementUV):
        def __dtor__(self):
            calls.append(self.GetName())

    element = Tracked()
    element.SetName("mine")
    element.Destroy()
    assert calls == ["mine"]
    with pytest.raises(RuntimeError, match="has been deleted"):
        element.GetName()
    del element
    gc.collect()
    assert calls == ["mine"]


def test_destroy_with_two_uses_keeps_the_element(layer):
    texture = ozm.OzmLayerElementTexture()
    layer.SetTextures(E.eTextureDiffuse, texture)
    layer.SetTextures(E.eTextureBump, texture)
    texture.Destroy()
    assert layer.GetTextures(E.eTextureBump) is texture
    texture.SetName("alive")
    texture.Destroy()
    assert layer.GetTextures(E.eTextureDiffuse) is None and layer.GetTextures(E.eTextureBump) is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        texture.GetName()


def test_wrappers_of_freed_sdk_elements_are_detached(container, layer):
    normals = layer.CreateLayerElementOfType(E.eNormal)
    direct = normals.GetDirectArray()
    container.ClearLayers()
    with pytest.raises(RuntimeError, match="has been deleted"):
        normals.GetName()
    with pytest.raises(RuntimeError, match="has been deleted"):
        direct.GetCount()
    with pytest.raises(RuntimeError, match="has been deleted"):
        layer.GetNormals()


def test_a_slot_keeps_a_python_element_alive(container, layer):
    layer.SetNormals(ozm.OzmLayerElementNormal())
    gc.collect()
    kept = layer.GetNormals()
    assert isinstance(kept, ozm.OzmLayerElementNormal)
    kept.SetName("kept")
    del kept
    gc.collect()
    assert layer.GetNormals().GetName() == "kept"
    # Emptying the slot gives it back to Python, which frees it.
    layer.SetNormals(None)
    gc.collect()
    assert layer.GetNormals() is None

    # Freeing the layers lets go of it too; the Python object stays usable.
    element = ozm.OzmLayerElementVisibility()
    layer.SetVisibility(element)
    container.ClearLayers()
    element.SetName("still")
    assert element.GetName() == "still"


def test_uv_sets_are_copies_over_the_layers_arrays(layer):
    diffuse = layer.CreateLayerElementOfType(E.eUV)
    diffuse.SetName("base")
    bump = layer.CreateLayerElementOfType(E.eTextureBump, True)
    bump.SetName("bump")
    sets = layer.GetUVSets()
    assert [type(s) for s in sets] == [ozm.OzmLayerElementUV] * 2
    assert [s.GetName() for s in sets] == ["base", "bump"]
    assert sets[0] is not diffuse
    sets[0].GetDirectArray().Add(ozm.OzmVector2(0.5, 0.5))
    sets[0].SetName("renamed")
    assert layer.GetUVs().GetDirectArray().GetCount() == 1
    assert layer.GetUVs().GetName() == "base"
    del sets
    gc.collect()
    assert layer.GetUVs().GetDirectArray()[0] == ozm.OzmVector2(0.5, 0.5)
    assert layer.GetUVs(E.eTextureBump) is bump


def test_uv_set_copies_outliving_the_layer_have_no_arrays(container, layer):
    layer.CreateLayerElementOfType(E.eUV).GetDirectArray().Add(ozm.OzmVector2(1, 1))
    sets = layer.GetUVSets()
    view = sets[0].GetDirectArray()
    container.ClearLayers()
    assert sets[0].GetDirectArray() is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        view.GetCount()
