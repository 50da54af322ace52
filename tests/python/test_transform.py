import enum
import gc
import math

import pytest

from ozm import OzmAMatrix, OzmDouble3, OzmEuler, OzmLimits, OzmRotationOrder, OzmTransform, OzmVector4

E = OzmEuler.EOrder


def vec(v, count=4):
    return [v[i] for i in range(count)]


def close(a, b, tol=1e-9):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def rotation(x, y, z):
    return OzmAMatrix(OzmVector4(), OzmVector4(x, y, z), OzmVector4(1, 1, 1))


def test_constructors_and_enumerations():
    assert OzmRotationOrder.__doc__ == "OzmRotationOrder(OzmEuler.EOrder = OzmEuler.eOrderXYZ)"
    assert OzmLimits.__doc__.splitlines() == ["OzmLimits()", "OzmLimits(OzmLimits)"]
    assert OzmTransform.__doc__.splitlines() == ["OzmTransform()", "OzmTransform(OzmTransform)"]
    assert OzmEuler.__doc__.splitlines() == ["OzmEuler()", "OzmEuler(OzmEuler)"]
    OzmEuler(OzmEuler())
    for cls, name, members in [
        (OzmEuler, "EAxis", ["eAxisX", "eAxisY", "eAxisZ"]),
        (OzmEuler, "EOrder", ["eOrderXYZ", "eOrderXZY", "eOrderYZX", "eOrderYXZ", "eOrderZXY", "eOrderZYX"]),
        (OzmTransform, "EInheritType", ["eInheritRrSs", "eInheritRSrs", "eInheritRrs"]),
    ]:
        enumeration = getattr(cls, name)
        assert issubclass(enumeration, enum.Enum)
        assert [m.name for m in enumeration] == members
        assert [getattr(cls, m) for m in members] == list(range(len(members)))
    with pytest.raises(TypeError, match="argument 1 has unexpected type 'int'"):
        OzmRotationOrder(OzmEuler.eOrderZYX)
    with pytest.raises(TypeError):
        OzmRotationOrder(OzmRotationOrder())  # never copied


LIMITS_METHODS = [
    "GetActive(self) -> bool", "SetActive(self, bool)", "GetMinXActive(self) -> bool", "GetMinYActive(self) -> bool",
    "GetMinZActive(self) -> bool", "SetMinXActive(self, bool)", "SetMinYActive(self, bool)",
    "SetMinZActive(self, bool)", "GetMaxXActive(self) -> bool", "GetMaxYActive(self) -> bool",
    "GetMaxZActive(self) -> bool", "SetMaxXActive(self, bool)", "SetMaxYActive(self, bool)",
    "SetMaxZActive(self, bool)", "GetMinActive(self) -> Tuple[bool, bool, bool]",
    "GetMaxActive(self) -> Tuple[bool, bool, bool]", "SetMinActive(self, bool, bool, bool)",
    "SetMaxActive(self, bool, bool, bool)", "GetMin(self) -> OzmDouble3", "GetMax(self) -> OzmDouble3",
    "SetMin(self, OzmDouble3)", "SetMax(self, OzmDouble3)", "GetAnyMinMaxActive(self) -> bool",
    "Apply(self, OzmDouble3) -> OzmDouble3",
]
ORDER_METHODS = [
    "GetOrder(self) -> int", "SetOrder(self, OzmEuler.EOrder)", "V2M(self, OzmAMatrix, OzmVector4)",
    "M2V(self, OzmVector4, OzmAMatrix)", "V2VRef(self, OzmVector4, OzmVector4, OzmVector4) -> bool",
]
TRANSFORM_METHODS = [
    "GetInheritType(self) -> OzmTransform.EInheritType", "SetInheritType(self, OzmTransform.EInheritType)",
    "GetTranslationLimits(self) -> OzmLimits", "GetRotationLimits(self) -> OzmLimits",
    "GetScalingLimits(self) -> OzmLimits", "GetRotationOrder(self) -> OzmRotationOrder",
    "HasROffset(self) -> bool", "HasRPivot(self) -> bool", "HasSOffset(self) -> bool", "HasSPivot(self) -> bool",
    "HasPreRM(self) -> bool", "HasPostRM(self) -> bool", "SetROffset(self, OzmVector4)",
    "SetRPivot(self, OzmVector4)", "SetSOffset(self, OzmVector4)", "SetSPivot(self, OzmVector4)",
    "SetPreRM(self, OzmVector4)", "SetPostRM(self, OzmVector4)", "GetRotationSpaceForLimitOnly(self) -> bool",
    "SetRotationSpaceForLimitOnly(self, bool)", "DoF2LT(self, OzmVector4, OzmVector4, OzmAMatrix, OzmAMatrix)",
    "LT2DoF(self, OzmVector4, OzmVector4, OzmAMatrix, OzmAMatrix)",
    "DoF2LRM(self, OzmAMatrix, OzmVector4, bool = False)",
    "LRM2DoF(self, OzmVector4, OzmAMatrix, bool = False)",
    "LSM2GSM(self, OzmAMatrix, OzmAMatrix, OzmAMatrix, OzmAMatrix, OzmVector4)",
    "GTRSM2GX(self, OzmAMatrix, OzmVector4, OzmAMatrix, OzmAMatrix)",
]


@pytest.mark.parametrize("cls, docs", [(OzmLimits, LIMITS_METHODS), (OzmRotationOrder, ORDER_METHODS),
                                       (OzmTransform, TRANSFORM_METHODS)])
def test_method_docstrings(cls, docs):
    for doc in docs:
        assert getattr(cls, doc.split("(")[0]).__doc__ == doc


@pytest.mark.parametrize("order", list(E))
def test_every_order_round_trips_through_matrices(order):
    ro = OzmRotationOrder(order)
    for angles in [(10, 20, 30), (-45, 60, -15), (80, -70, 5)]:
        m = OzmAMatrix()
        ro.V2M(m, OzmVector4(*angles))
        back = OzmVector4(0, 0, 0, 7)
        assert ro.M2V(back, m) is None
        assert close(vec(back, 3), angles)
        assert back[3] == (0 if order == E.eOrderXYZ else 7)


def test_orders_turn_about_their_axes_in_sequence():
    # ZYX: about Z first, then Y, then X; the vector still lists the X, Y, Z angles.
    m = OzmAMatrix()
    OzmRotationOrder(E.eOrderZYX).V2M(m, OzmVector4(90, 0, 90))
    assert close(vec(m.MultT(OzmVector4(1, 0, 0))), [0, 0, 1, 0])
    OzmRotationOrder(E.eOrderXYZ).V2M(m, OzmVector4(90, 0, 90))
    assert close(vec(m.MultT(OzmVector4(1, 0, 0))), [0, 1, 0, 0])


def test_rotation_order_storage_and_matrix_parts():
    assert OzmRotationOrder().GetOrder() == 0
    ro = OzmRotationOrder(E.eOrderYZX)
    assert ro.GetOrder() == 2
    ro.SetOrder(E.eOrderZYX)
    assert ro.GetOrder() == 5
    # XYZ keeps the rest of the matrix; the other orders start from the identity.
    m = OzmAMatrix(OzmVector4(7, 7, 7), OzmVector4(), OzmVector4(1, 1, 1))
    OzmRotationOrder().V2M(m, OzmVector4(0, 0, 90))
    assert vec(m.GetT()) == [7, 7, 7, 0]
    OzmRotationOrder(E.eOrderXZY).V2M(m, OzmVector4(0, 0, 90))
    assert vec(m.GetT()) == [0, 0, 0, 0]
    # An order without a member is kept as given and converts as XYZ.
    odd = OzmRotationOrder(E(9))
    assert odd.GetOrder() == 9
    odd.V2M(m, OzmVector4(10, 20, 30))
    assert m == rotation(10, 20, 30)
    odd.SetOrder(E(9))
    assert odd.GetOrder() == 0


def test_v2vref():
    out = OzmVector4(0, 0, 0, 8)
    assert OzmRotationOrder().V2VRef(out, OzmVector4(0, 0, 0), OzmVector4(180, 180, 180)) is True
    assert vec(out) == [180, 180, 180, 8]
    assert OzmRotationOrder().V2VRef(out, OzmVector4(10, 20, 30), OzmVector4(370, 20, 30)) is False
    assert vec(out) == [370, 20, 30, 8]
    ro = OzmRotationOrder(E.eOrderYXZ)
    ro.V2VRef(out, OzmVector4(30, -50, 100), OzmVector4(200, 200, -200))
    a, b = OzmAMatrix(), OzmAMatrix()
    ro.V2M(a, OzmVector4(30, -50, 100))
    ro.V2M(b, out)
    assert a == b


@pytest.mark.parametrize("flags, value, expected", [
    ((False, True, True), (-5, 7, -7), (0, 7, -7)),
    ((False, True, True), (15, 7, -7), (10, 7, -7)),
    ((True, False, False), (-5, 70, -70), (-5, 70, -70)),
    ((False, False, True), (50, 0, 0), (10, 0, 0)),
])
def test_limits_apply(flags, value, expected):
    active, min_x, max_x = flags
    limits = OzmLimits()
    limits.SetActive(active)
    limits.SetMin(OzmDouble3(0, -1, -1))
    limits.SetMax(OzmDouble3(10, 1, 1))
    limits.SetMinXActive(min_x)
    limits.SetMaxXActive(max_x)
    result = limits.Apply(OzmDouble3(*value))
    assert isinstance(result, OzmDouble3) and vec(result, 3) == list(expected)


def test_limits_flags_and_values():
    limits = OzmLimits()
    assert limits.GetMinActive() == (False, False, False)
    assert limits.GetMaxActive() == (False, False, False)
    assert not limits.GetActive() and not limits.GetAnyMinMaxActive()
    limits.SetActive(True)
    assert not limits.GetAnyMinMaxActive()
    limits.SetMinActive(True, False, True)
    limits.SetMaxActive(False, True, False)
    assert limits.GetMinActive() == (True, False, True)
    assert limits.GetMaxActive() == (False, True, False)
    assert limits.GetMinZActive() and limits.GetMaxYActive() and limits.GetAnyMinMaxActive()
    limits.SetMin(OzmDouble3(1, 2, 3))
    limits.SetMax(OzmDouble3(4, 5, 6))
    assert limits.GetMin() == OzmDouble3(1, 2, 3) and limits.GetMax() == OzmDouble3(4, 5, 6)
    copy = OzmLimits(limits)
    copy.SetMinXActive(False)
    assert limits.GetMinXActive() and copy.GetMinActive() == (False, False, True)
    nan = limits.Apply(OzmDouble3(math.nan, math.nan, math.nan))
    assert all(math.isnan(nan[i]) for i in range(3))


def test_transform_defaults_and_flags():
    t = OzmTransform()
    assert t.GetInheritType() is OzmTransform.EInheritType.eInheritRrSs
    assert not any([t.HasROffset(), t.HasRPivot(), t.HasSOffset(), t.HasSPivot(), t.HasPreRM(), t.HasPostRM()])
    m = OzmAMatrix()
    t.DoF2LRM(m, OzmVector4(10, 20, 30))
    assert m == rotation(10, 20, 30)
    t.SetROffset(OzmVector4(0, 0, 0, 5))
    assert not t.HasROffset()
    t.SetRPivot(OzmVector4(0, 1e-300, 0))
    assert t.HasRPivot()
    t.SetSOffset(OzmVector4(math.nan, 0, 0))
    assert t.HasSOffset()
    t.SetSPivot(OzmVector4(0, 0, 0))
    assert not t.HasSPivot()
    t.SetPreRM(OzmVector4(0, 90, 0))
    t.SetPostRM(OzmVector4(0, 0, 0))
    assert t.HasPreRM() and not t.HasPostRM()
    t.SetInheritType(OzmTransform.EInheritType.eInheritRrs)
    assert t.GetInheritType() is OzmTransform.EInheritType.eInheritRrs
    with pytest.raises(TypeError):
        t.SetInheritType(OzmTransform.eInheritRrs)
    t.SetRotationSpaceForLimitOnly(True)
    assert t.GetRotationSpaceForLimitOnly()
    copy = OzmTransform(t)
    assert copy.HasPreRM() and copy.GetRotationSpaceForLimitOnly()


def test_members_are_handed_out_in_place_and_keep_the_transform_alive():
    t = OzmTransform()
    limits = t.GetRotationLimits()
    assert limits is t.GetRotationLimits()
    limits.SetActive(True)
    assert t.GetRotationLimits().GetActive()
    t.GetRotationOrder().SetOrder(E.eOrderZYX)
    assert t.GetRotationOrder().GetOrder() == 5
    assert t.GetTranslationLimits() is not t.GetScalingLimits()

    order = OzmTransform().GetRotationOrder()
    scaling = OzmTransform().GetScalingLimits()
    gc.collect()
    order.SetOrder(E.eOrderYXZ)
    scaling.SetMaxActive(True, True, True)
    assert order.GetOrder() == 3 and scaling.GetMaxActive() == (True, True, True)


def test_rotation_space_follows_the_rotation_limits():
    t = OzmTransform()
    t.SetPreRM(OzmVector4(0, 90, 0))
    t.GetRotationOrder().SetOrder(E.eOrderZYX)
    r = OzmVector4(10, 20, 30)
    zyx = OzmAMatrix()
    OzmRotationOrder(E.eOrderZYX).V2M(zyx, r)
    expected = rotation(0, 90, 0) * zyx

    m = OzmAMatrix()
    t.DoF2LRM(m, r)
    assert m == rotation(10, 20, 30)
    t.GetRotationLimits().SetActive(True)
    t.DoF2LRM(m, r)
    assert m == expected
    back = OzmVector4()
    t.LRM2DoF(back, m)
    assert close(vec(back, 3), [10, 20, 30])
    t.SetRotationSpaceForLimitOnly(True)
    t.DoF2LRM(m, r)
    assert m == rotation(10, 20, 30)
    t.DoF2LRM(m, r, True)
    assert m == expected


def test_local_translation_with_pivots():
    t = OzmTransform()
    t.SetSPivot(OzmVector4(1, 1, 1))
    t.SetSOffset(OzmVector4(0.5, 0, 0))
    t.SetRPivot(OzmVector4(1, 0, 0))
    t.SetROffset(OzmVector4(0, 0, 10))
    lrm = rotation(0, 0, 90)
    lsm = OzmAMatrix(OzmVector4(), OzmVector4(), OzmVector4(2, 3, 4))
    lt = OzmVector4()
    t.DoF2LT(lt, OzmVector4(100, 200, 300), lrm, lsm)
    assert close(vec(lt), [103, 198.5, 307, 0])
    dof = OzmVector4()
    t.LT2DoF(dof, lt, lrm, lsm)
    assert close(vec(dof), [100, 200, 300, 0])


@pytest.mark.parametrize("inherit, scale", [
    (OzmTransform.EInheritType.eInheritRrSs, (2, 6, 4)),
    (OzmTransform.EInheritType.eInheritRSrs, (3, 4, 4)),
    (OzmTransform.EInheritType.eInheritRrs, (1, 2, 1)),
])
def test_global_scaling_by_inherit_type(inherit, scale):
    t = OzmTransform()
    t.SetInheritType(inherit)
    out = OzmAMatrix()
    t.LSM2GSM(out, OzmAMatrix(OzmVector4(9, 9, 9), OzmVector4(), OzmVector4(2, 3, 4)),
              OzmAMatrix(OzmVector4(), OzmVector4(), OzmVector4(1, 2, 1)), rotation(0, 0, 90), OzmVector4(2, 3, 4))
    assert out == OzmAMatrix(OzmVector4(), OzmVector4(), OzmVector4(*scale))


def test_global_matrix_by_inherit_type():
    grm = OzmAMatrix(OzmVector4(1, 0, 0), OzmVector4(0, 0, 90), OzmVector4(1, 1, 1))
    gsm = OzmAMatrix(OzmVector4(), OzmVector4(), OzmVector4(2, 2, 2))
    t = OzmTransform()
    out = OzmAMatrix()
    t.GTRSM2GX(out, OzmVector4(5, 5, 5), grm, gsm)
    assert close(vec(out.MultT(OzmVector4(1, 0, 0, 1))), [5, 7, 5, 1])
    t.SetInheritType(OzmTransform.EInheritType.eInheritRSrs)
    t.GTRSM2GX(out, OzmVector4(5, 5, 5), grm, gsm)
    assert close(vec(out.MultT(OzmVector4(1, 0, 0, 1))), [6, 7, 5, 1])
    t.SetInheritType(OzmTransform.EInheritType(7))
    marker = OzmAMatrix(OzmVector4(1, 2, 3), OzmVector4(), OzmVector4(1, 1, 1))
    out = OzmAMatrix(marker)
    t.GTRSM2GX(out, OzmVector4(5, 5, 5), grm, gsm)
    assert out == marker
