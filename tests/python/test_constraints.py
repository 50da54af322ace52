import pytest

import ozm
from ozm import (OzmConstraint, OzmConstraintAim, OzmConstraintParent, OzmConstraintPosition, OzmConstraintRotation,
                 OzmConstraintScale, OzmConstraintSingleChainIK, OzmObject, OzmVector4)

KINDS = [
    (OzmConstraint, OzmConstraint.EType.eUnknown),
    (OzmConstraintAim, OzmConstraint.EType.eAim),
    (OzmConstraintParent, OzmConstraint.EType.eParent),
    (OzmConstraintPosition, OzmConstraint.EType.ePosition),
    (OzmConstraintRotation, OzmConstraint.EType.eRotation),
    (OzmConstraintScale, OzmConstraint.EType.eScale),
    (OzmConstraintSingleChainIK, OzmConstraint.EType.eSingleChainIK),
]
KIND_IDS = [cls.__name__ for cls, _ in KINDS]
SOURCE_KINDS = [OzmConstraintAim, OzmConstraintParent, OzmConstraintPosition, OzmConstraintRotation,
                OzmConstraintScale]


def vec(v):
    return [v[i] for i in range(4)]


@pytest.mark.parametrize("cls, kind", KINDS, ids=KIND_IDS)
def test_creation_kind_and_class(manager, cls, kind):
    c = cls.Create(manager, "c")
    assert type(c) is cls and c.GetConstraintType() is kind
    assert c.GetClassId() == cls.ClassId and cls.ClassId.GetName() == cls.__name__
    assert cls.Create(None, "c") is None
    contained = cls.Create(OzmObject.Create(manager, "container"), "inner")
    assert type(contained) is cls
    with pytest.raises(TypeError):
        cls()
    # Any object-typed result arrives as the constraint's own kind.
    holder = OzmObject.Create(manager, "holder")
    holder.ConnectSrcObject(c)
    assert type(holder.GetSrcObject(0)) is cls and holder.GetSrcObject(0) is c


def test_class_qualified_calls_run_the_named_class(manager):
    aim = OzmConstraintAim.Create(manager, "aim")
    target = OzmObject.Create(manager, "target")
    aim.AddConstraintSource(target)
    aim.SetConstrainedObject(target)
    assert aim.GetConstraintType() is OzmConstraint.EType.eAim
    assert OzmConstraint.GetConstraintType(aim) is OzmConstraint.EType.eUnknown
    assert OzmConstraint.GetConstraintSourceCount(aim) == 0 and aim.GetConstraintSourceCount() == 1
    assert OzmConstraint.GetConstrainedObject(aim) is None and aim.GetConstrainedObject() is target
    assert OzmConstraint.GetClassId(aim) == OzmConstraint.ClassId
    assert isinstance(OzmConstraint.EType.eAim, OzmConstraint.EType) and OzmConstraint.EType.eAim.value == 6
    with pytest.raises(TypeError):
        OzmConstraintParent.GetConstraintSourceCount(aim)


def test_enumerations_are_reached_through_their_types():
    assert [m.value for m in OzmConstraintAim.EWorldUp] == [0, 1, 2, 3, 4, 5]
    assert OzmConstraintSingleChainIK.ESolverMode.eSingleChain.value == 1
    assert OzmConstraintSingleChainIK.EPoleVectorMode.eObject.value == 1
    assert OzmConstraintSingleChainIK.EEvaluationMode.eAlwaysTS.value == 2
    assert not hasattr(OzmConstraint, "eAim") and not hasattr(OzmConstraintAim, "eAimAtNone")


def test_property_attributes(manager):
    aim = OzmConstraintAim.Create(manager, "aim")
    assert aim.Weight is aim.Weight and isinstance(aim.Weight, ozm.OzmPropertyDouble1)
    assert aim.Weight.Get() == 100.0 and aim.Active.Get() and not aim.Lock.Get()
    assert aim.WorldUpType.Get() == OzmConstraintAim.EWorldUp.eAimAtNone.value
    assert [aim.UpVector.Get()[i] for i in range(3)] == [0, 1, 0]
    assert [aim.AimVector.Get()[i] for i in range(3)] == [1, 0, 0]
    parent = OzmConstraintParent.Create(manager, "parent")
    assert parent.AffectRotationZ.Get() and not parent.AffectScalingX.Get()
    scale = OzmConstraintScale.Create(manager, "scale")
    assert [scale.Scaling.Get()[i] for i in range(3)] == [0, 0, 0]
    ik = OzmConstraintSingleChainIK.Create(manager, "ik")
    assert ik.Twist.Get() == 0.0 and isinstance(ik.PoleVectorObjects, ozm.OzmPropertyOzmReference)
    for value in (None, parent.Weight):
        with pytest.raises(AttributeError):
            aim.Weight = value


COMMON = {"Active": "Active", "Lock": "Lock", "Weight": "Weight"}
AXES = {"AffectX": "AffectX", "AffectY": "AffectY", "AffectZ": "AffectZ", "ConstrainedObject": "Constrained Object",
        "ConstraintSources": "Source"}
ATTRIBUTES = [
    (OzmConstraint, {}),
    (OzmConstraintAim, {"AffectX": "AffectX", "AffectY": "AffectY", "AffectZ": "AffectZ",
                        "AimAtObjects": "Aim At Object", "ConstrainedObject": "Constrained Object",
                        "WorldUpObject": "World Up Object", "AimVector": "AimVector",
                        "RotationOffset": "RotationOffset", "UpVector": "UpVector", "WorldUpVector": "WorldUpVector",
                        "WorldUpType": "WorldUpType"}),
    (OzmConstraintParent, dict({f"Affect{what}{axis}": f"Affect{what}{axis}" for what in ("Translation", "Rotation",
                                                                                           "Scaling")
                                for axis in "XYZ"},
                               ConstrainedObject="Constrained object (Child)", ConstraintSources="Source (Parent)")),
    (OzmConstraintPosition, dict(AXES, Translation="Translation")),
    (OzmConstraintRotation, dict(AXES, Rotation="Rotation")),
    (OzmConstraintScale, dict(AXES, Scaling="Scaling")),
    (OzmConstraintSingleChainIK, {"EffectorObject": "Effector", "EndJointObject": "End Joint",
                                  "FirstJointObject": "First Joint", "PoleVectorObjects": "Pole Vector Object",
                                  "EvaluateTSAnim": "EvaluateTSAnim", "PoleVectorType": "PoleVectorType",
                                  "SolverType": "SolverType", "PoleVector": "PoleVector", "Twist": "Twist"}),
]


@pytest.mark.parametrize("cls, attributes", ATTRIBUTES, ids=KIND_IDS)
def test_each_attribute_is_its_own_property(manager, cls, attributes):
    c = cls.Create(manager, "c")
    for attribute, name in dict(COMMON, **attributes).items():
        prop = getattr(c, attribute)
        assert prop.GetName() == name, attribute
        assert prop == c.FindProperty(name), attribute


@pytest.mark.parametrize("cls", SOURCE_KINDS, ids=lambda c: c.__name__)
def test_sources_and_constrained_object(manager, cls):
    c = cls.Create(manager, "c")
    a, b = OzmObject.Create(manager, "A"), OzmObject.Create(manager, "B")
    c.AddConstraintSource(None)
    c.AddConstraintSource(a)
    c.AddConstraintSource(b, 30)
    assert c.GetConstraintSourceCount() == 2
    assert c.GetConstraintSource(0) is a and c.GetConstraintSource(1) is b
    assert c.GetConstraintSource(-1) is None and c.GetConstraintSource(2) is None
    assert c.FindProperty("A.Weight").IsValid() and c.FindProperty("B.Weight").IsValid()
    c.SetConstrainedObject(a)
    c.SetConstrainedObject(b)
    assert c.GetConstrainedObject() is b
    c.SetConstrainedObject(None)
    assert c.GetConstrainedObject() is None
    with pytest.raises(TypeError, match=r"AddConstraintSource\(self"):
        c.AddConstraintSource(a, "heavy")


@pytest.mark.parametrize("cls", [OzmConstraintRotation, OzmConstraintScale], ids=lambda c: c.__name__)
def test_source_weights(manager, cls):
    c = cls.Create(manager, "c")
    a, twin = OzmObject.Create(manager, "A"), OzmObject.Create(manager, "A")
    c.AddConstraintSource(a)
    assert c.GetSourceWeight(a) == 100.0 and c.GetSourceWeight(None) == 100.0
    c.AddConstraintSource(a, 35)
    assert c.GetSourceWeight(a) == 35.0 and c.GetSourceWeight(twin) == 35.0


def test_parent_offsets(manager):
    parent = OzmConstraintParent.Create(manager, "parent")
    a, stranger = OzmObject.Create(manager, "A"), OzmObject.Create(manager, "stranger")
    assert vec(parent.GetTranslationOffset(a)) == [0, 0, 0, 1]
    parent.AddConstraintSource(a)
    assert vec(parent.GetTranslationOffset(a)) == [0, 0, 0, 1]
    assert vec(parent.GetRotationOffset(a)) == [0, 0, 0, 1]
    parent.SetTranslationOffset(a, OzmVector4(1, 2, 3, 7))
    parent.SetRotationOffset(a, OzmVector4(4, 5, 6, 0))
    parent.SetTranslationOffset(stranger, OzmVector4(9, 9, 9, 9))
    parent.SetTranslationOffset(None, OzmVector4(9, 9, 9, 9))
    assert vec(parent.GetTranslationOffset(a)) == [1, 2, 3, 1]
    assert vec(parent.GetRotationOffset(a)) == [4, 5, 6, 1]
    assert vec(parent.GetRotationOffset(None)) == [0, 0, 0, 1]
    with pytest.raises(TypeError):
        parent.SetTranslationOffset(a, None)


def test_removing_position_sources(manager):
    position = OzmConstraintPosition.Create(manager, "position")
    a, b = OzmObject.Create(manager, "A"), OzmObject.Create(manager, "B")
    position.AddConstraintSource(a)
    assert position.RemoveConstraintSource(None) is False
    assert position.RemoveConstraintSource(b) is True and position.GetConstraintSourceCount() == 1
    assert position.RemoveConstraintSource(a) is True and position.GetConstraintSourceCount() == 0


def test_single_chain_ik(manager):
    ik = OzmConstraintSingleChainIK.Create(manager, "ik")
    p, q, joint = (OzmObject.Create(manager, n) for n in ("P", "Q", "joint"))
    ik.AddPoleVectorObject(p)
    ik.AddPoleVectorObject(q, 20)
    ik.AddPoleVectorObject(None)
    assert ik.GetConstraintPoleVectorCount() == 2 and ik.GetConstraintSourceCount() == 0
    assert ik.GetPoleVectorObject(1) is q and ik.GetPoleVectorObject(2) is None and ik.GetPoleVectorObject(-1) is None
    assert ik.GetPoleVectorObjectWeight(p) == 100.0 and ik.GetPoleVectorObjectWeight(q) == 20.0
    assert ik.GetConstrainedObject() is None and ik.GetConstraintSource(0) is None
    for setter, getter in ((ik.SetFirstJointObject, ik.GetFirstJointObject),
                           (ik.SetEndJointObject, ik.GetEndJointObject),
                           (ik.SetEffectorObject, ik.GetEffectorObject)):
        setter(joint)
        assert getter() is joint
        setter(None)
        assert getter() is None


def test_comparison(manager):
    a, b = OzmConstraintAim.Create(manager, "a"), OzmConstraintAim.Create(manager, "b")
    assert a == b and not (a != b)
    b.Weight.Set(50.0)
    assert a != b
    assert (a == OzmConstraintParent.Create(manager, "p")) is False
