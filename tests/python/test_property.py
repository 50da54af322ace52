import pytest

import ozm

# Typed members whose result types exist in the module, with the docstring of
# their Get and the value an invalid handle reads as.
TYPED = [
    ("OzmPropertyBool1", "bool", False),
    ("OzmPropertyUChar1", "bytes", b"\x00"),
    ("OzmPropertyInteger1", "int", 0),
    ("OzmPropertyEnum", "int", 0),
    ("OzmPropertyFloat1", "float", 0.0),
    ("OzmPropertyDouble1", "float", 0.0),
    ("OzmPropertyDouble2", "OzmDouble2", None),
    ("OzmPropertyDouble3", "OzmDouble3", None),
    ("OzmPropertyDouble4", "OzmDouble4", None),
    ("OzmPropertyXMatrix", "OzmAMatrix", None),
    ("OzmPropertyString", "OzmString", None),
    ("OzmPropertyBlob", "OzmBlob", None),
    ("OzmPropertyDateTime", "OzmDateTime", None),
    ("OzmPropertyOzmTime", "OzmTime", None),
    ("OzmPropertyOzmReference", "OzmReference", None),
    ("OzmPropertyEOzmQuatInterpMode", "EOzmQuatInterpMode", ozm.EOzmQuatInterpMode.eQuatInterpOff),
    ("OzmPropertyEOzmRotationOrder", "EOzmRotationOrder", ozm.EOzmRotationOrder.eEulerXYZ),
    ("OzmPropertyOzmTransformEInheritType", "OzmTransform.EInheritType", None),
]


@pytest.mark.parametrize("name, result, default", TYPED)
def test_typed_members(name, result, default):
    cls = getattr(ozm, name)
    assert cls.__bases__ == (ozm.OzmProperty,)
    assert cls.__doc__.splitlines() == [f"{name}()", f"{name}(OzmProperty)", f"{name}({name})"]
    assert cls.Get.__doc__ == f"Get(self) -> {result}"
    value = cls().Get()
    if default is not None:
        assert value == default and type(value) is type(default)
    assert type(value).__name__ == result.split(".")[-1] or result in ("float", "int", "bool", "bytes")
    # Any handle converts, typed or not, and the copy is the same property.
    plain = ozm.OzmProperty()
    typed = cls(plain)
    assert typed == plain and cls(typed) == typed
    assert type(ozm.OzmProperty(typed)) is ozm.OzmProperty
    with pytest.raises(TypeError):
        cls().Get(1)
    with pytest.raises(TypeError):
        cls.Get(ozm.OzmProperty())


def test_value_results_of_an_invalid_handle_are_defaults():
    d3 = ozm.OzmPropertyDouble3().Get()
    assert (d3[0], d3[1], d3[2]) == (0.0, 0.0, 0.0)
    assert ozm.OzmPropertyXMatrix().Get() == ozm.OzmAMatrix()
    assert ozm.OzmPropertyString().Get() == ""
    assert ozm.OzmPropertyOzmTime().Get() == ozm.OzmTime()
    assert ozm.OzmPropertyBlob().Get().Size() == 0
    assert isinstance(ozm.OzmPropertyOzmReference().Get(), ozm.OzmReference)


def test_handle_comparisons():
    p = ozm.OzmProperty()
    assert not p.IsValid() and not p.IsRoot()
    assert p == 0 and not (p != 0)
    assert not (p == 1) and p != True
    assert (p == "x") is False and p != "x"
    copy = ozm.OzmProperty(p)
    assert copy == p and copy is not p
    assert ozm.OzmPropertyDouble3(p) == p


def test_invalid_handle_answers_without_raising():
    p = ozm.OzmProperty()
    assert p.GetName() == "" and isinstance(p.GetName(), ozm.OzmString)
    assert p.GetLabel() == "" and p.GetHierarchicalName() == ""
    assert not p.Find("x").IsValid() and not p.FindHierarchical("a|b").IsValid()
    assert not p.Find("x", ozm.OzmDoubleDT, False).IsValid()
    assert not p.GetParent().IsValid() and not p.GetChild().IsValid()
    assert not p.GetPropertyDataType().Valid()
    assert p.AddEnumValue("x") == -1 and p.AddEnumValue(None) == -1
    assert p.GetEnumCount() == 0 and p.GetEnumValue(0) == ""
    p.InsertEnumValue(0, None)
    p.RemoveEnumValue(-5)
    assert not p.HasMinLimit() and not p.SetLimits(0.0, 1.0)
    assert not p.Modified() and ozm.OzmProperty.HasDefaultValue(p)
    hidden = ozm.OzmPropertyFlags.EFlags.eHidden
    assert not p.GetFlag(hidden) and not p.ModifiedFlag(hidden)
    assert p.ModifyFlag(hidden, True) is None
    inherit = ozm.OzmPropertyFlags.EInheritType.eInherit
    assert p.GetFlagInheritType(hidden) is inherit and p.GetValueInheritType() is inherit
    assert not p.SetFlagInheritType(hidden, ozm.OzmPropertyFlags.EInheritType.eOverride)
    assert not p.SetValueInheritType(ozm.OzmPropertyFlags.EInheritType.eOverride)
    assert not ozm.OzmProperty.Create(p, ozm.OzmDoubleDT, "x").IsValid()
    assert not ozm.OzmProperty.CreateFrom(p, p).IsValid()
    p.Destroy()
    p.DestroyRecursively()


@pytest.mark.parametrize("value", [1, 1.0, True, "1", ozm.OzmString("1"), ozm.OzmColor(1, 0, 0, 0.5),
                                   ozm.OzmDouble3(), ozm.OzmQuaternion(), ozm.OzmDouble4(), ozm.OzmAMatrix(),
                                   ozm.OzmMatrix(), ozm.OzmTime(5)])
def test_set_takes_every_listed_value(value):
    assert ozm.OzmProperty().Set(value) is False  # an invalid handle stores nothing


@pytest.mark.parametrize("value", [None, ozm.OzmVector4(), ozm.OzmDouble2(), ozm.OzmBlob(), ozm.EOzmType.eOzmInt])
def test_set_refuses_other_values(value):
    with pytest.raises(TypeError, match=r"^arguments did not match any overloaded call:\n  Set\(self, float\)"):
        ozm.OzmProperty().Set(value)


def test_flag_arguments_are_members():
    with pytest.raises(TypeError, match="argument 1 has unexpected type 'int'"):
        ozm.OzmProperty().GetFlag(ozm.OzmPropertyFlags.eHidden)
    with pytest.raises(TypeError):
        ozm.OzmProperty().SetValueInheritType(ozm.OzmPropertyFlags.eInherit)
    assert ozm.OzmProperty.GetFlagInheritType.__doc__ == \
        "GetFlagInheritType(self, OzmPropertyFlags.EFlags) -> OzmPropertyFlags.EInheritType"
    assert ozm.OzmProperty.ModifyFlag.__doc__ == "ModifyFlag(self, OzmPropertyFlags.EFlags, bool)"


def test_set_str_is_ascii():
    with pytest.raises(UnicodeEncodeError):
        ozm.OzmProperty().Set("\u00e9")


def test_property_docstrings():
    assert ozm.OzmProperty.__doc__.splitlines() == ["OzmProperty()", "OzmProperty(OzmProperty)"]
    assert ozm.OzmProperty.Set.__doc__.splitlines() == [
        "Set(self, float) -> bool", "Set(self, OzmString) -> bool", "Set(self, OzmColor) -> bool",
        "Set(self, OzmDouble3) -> bool", "Set(self, OzmQuaternion) -> bool", "Set(self, OzmDouble4) -> bool",
        "Set(self, OzmDouble4x4) -> bool", "Set(self, OzmTime) -> bool"]
    assert ozm.OzmProperty.Create.__doc__.splitlines() == [
        'Create(OzmProperty, OzmDataType, str, str = "", bool = True) -> OzmProperty',
        'Create(OzmObject, OzmDataType, str, str = "", bool = True) -> OzmProperty']
    assert ozm.OzmProperty.CreateFrom.__doc__.splitlines() == [
        "CreateFrom(OzmProperty, OzmProperty, bool = True) -> OzmProperty",
        "CreateFrom(OzmObject, OzmProperty, bool = True) -> OzmProperty"]
    assert ozm.OzmProperty.GetSrcObject.__doc__.splitlines() == [
        "GetSrcObject(self, int = 0) -> OzmObject", "GetSrcObject(self, OzmCriteria, int = 0) -> OzmObject"]
    assert ozm.OzmProperty.ConnectDstObject.__doc__ == (
        "ConnectDstObject(self, OzmObject, OzmConnection.EType = OzmConnection.eNone) -> bool")
    assert ozm.OzmProperty.Find.__doc__.splitlines() == ["Find(self, str, bool = True) -> OzmProperty",
                                                         "Find(self, str, OzmDataType, bool = True) -> OzmProperty"]
    assert ozm.OzmProperty.GetLabel.__doc__ == "GetLabel(self, bool = True) -> OzmString"
    assert ozm.OzmProperty.HasDefaultValue.__doc__ == "HasDefaultValue(OzmProperty) -> bool"
    assert ozm.OzmProperty.GetEnumValue.__doc__ == "GetEnumValue(self, int) -> str"
    assert ozm.OzmReference.__doc__.splitlines() == ["OzmReference()", "OzmReference(OzmReference)"]


def test_invalid_parent_creates_nothing_with_a_live_data_type(manager):
    p = ozm.OzmProperty()
    assert ozm.OzmDoubleDT.Valid()
    assert not ozm.OzmProperty.Create(p, ozm.OzmDoubleDT, "x", "label", False).IsValid()
    assert not p.Find("x", ozm.OzmDoubleDT).IsValid()
    assert not p.FindHierarchical("a|b", ozm.OzmDouble3DT, False).IsValid()
    assert not p.GetPropertyDataType().Valid()


# ---- Properties of objects ------------------------------------------------------


def test_create_on_an_object(manager):
    obj = ozm.OzmObject.Create(manager, "Owner")
    first = ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, "Value", "Label")
    assert first.IsValid() and first.GetOzmObject() is obj and first.GetParent() == obj.RootProperty
    assert ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, "Value") == first
    second = ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, "Value", "", False)
    assert second.IsValid() and second != first
    assert not ozm.OzmProperty.Create(None, ozm.OzmDoubleDT, "Value").IsValid()
    assert not ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, None).IsValid()
    assert obj.RootProperty.IsRoot() and obj.RootProperty.GetOzmObject() is obj
    assert obj.RootProperty.GetName() == ozm.OzmString("Owner")


def test_create_from_copies_the_definition(manager):
    source = ozm.OzmObject.Create(manager, "Source")
    target = ozm.OzmObject.Create(manager, "Target")
    prop = ozm.OzmProperty.Create(source, ozm.OzmDoubleDT, "Scaled", "Scale")
    prop.SetLimits(-1.0, 1.0)
    made = ozm.OzmProperty.CreateFrom(target, prop)
    assert made.GetOzmObject() is target and made.GetName() == ozm.OzmString("Scaled")
    assert made.GetLabel() == ozm.OzmString("Scale") and made.GetMinLimit() == -1.0
    assert made.GetPropertyDataType() == ozm.OzmDoubleDT
    assert not ozm.OzmProperty.CreateFrom(None, prop).IsValid()


def test_property_connections_with_objects_and_properties(manager):
    obj = ozm.OzmObject.Create(manager, "Obj")
    other = ozm.OzmObject.Create(manager, "Other")
    prop = ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, "Value")
    peer = ozm.OzmProperty.Create(other, ozm.OzmDoubleDT, "Peer")
    assert prop.ConnectSrcObject(other, ozm.OzmConnection.EType.eDefault)
    assert prop.IsConnectedSrcObject(other) and prop.GetSrcObject() is other
    assert prop.FindSrcObject("Other") is other and prop.FindSrcObject(None) is None
    assert other.GetDstPropertyCount() == 1 and other.GetDstProperty() == prop
    assert prop.DisconnectSrcObject(other) and prop.GetSrcObjectCount() == 0
    assert prop.ConnectDstObject(other) and prop.GetDstObject(0) is other and prop.GetDstObjectCount() == 1
    assert prop.DisconnectAllDstObject() and not prop.IsConnectedDstObject(other)
    assert prop.ConnectSrcProperty(peer) and prop.IsConnectedSrcProperty(peer)
    assert prop.GetSrcPropertyCount() == 1 and prop.GetSrcProperty() == peer and prop.FindSrcProperty("Peer") == peer
    assert peer.GetDstProperty() == prop and peer.FindDstProperty("Value") == prop
    assert peer.GetDstPropertyCount() == 1 and peer.IsConnectedDstProperty(prop)
    assert prop.DisconnectSrcProperty(peer) and not peer.DisconnectDstProperty(prop)
    assert prop.ConnectDstProperty(peer) and peer.GetSrcProperty(0) == prop
    assert prop.ClearConnectCache() in (True, False)
    for method in ("ConnectSrcObject", "ConnectDstObject", "IsConnectedSrcObject", "DisconnectDstObject"):
        assert getattr(prop, method)(None) is False
    with pytest.raises(TypeError):
        prop.ConnectSrcObject(other, ozm.OzmConnection.eDefault)


@pytest.mark.parametrize("method", ["GetSrcObject", "GetDstObject", "GetSrcProperty", "GetDstProperty"])
@pytest.mark.parametrize("index", [-1, 0, 5], ids=["negative", "count", "past"])
def test_property_connection_outside_the_connections_is_nothing(manager, method, index):
    prop = ozm.OzmProperty.Create(ozm.OzmObject.Create(manager, "Obj"), ozm.OzmDoubleDT, "Value")
    for handle in (prop, ozm.OzmProperty()):
        result = getattr(handle, method)(index)
        assert result is None if method.endswith("Object") else not result.IsValid()


def test_owner_of_an_invalid_handle(manager):
    assert ozm.OzmProperty().GetOzmObject() is None
    obj = ozm.OzmObject.Create(manager, "Obj")
    missing = obj.FindProperty("Missing")
    assert not missing.IsValid() and missing.GetOzmObject() is obj
