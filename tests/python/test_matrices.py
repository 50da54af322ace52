import math

import pytest

from ozm import OzmAMatrix, OzmDouble4, OzmDouble4x4, OzmMatrix, OzmQuaternion, OzmVector4


def vec(v, count=4):
    return [v[i] for i in range(count)]


def rows(m):
    return [vec(m[r]) for r in range(4)]


def trs(t=(0, 0, 0), r=(0, 0, 0), s=(1, 1, 1), cls=OzmAMatrix):
    return cls(OzmVector4(*t), OzmVector4(*r), OzmVector4(*s))


def close(a, b, tol=1e-9):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


@pytest.mark.parametrize("cls, base, lines", [
    (OzmAMatrix, OzmDouble4x4, ["OzmAMatrix()", "OzmAMatrix(OzmAMatrix)",
                                "OzmAMatrix(OzmVector4, OzmVector4, OzmVector4)"]),
    (OzmMatrix, OzmDouble4x4, ["OzmMatrix()", "OzmMatrix(OzmMatrix)", "OzmMatrix(OzmVector4, OzmVector4, OzmVector4)",
                               "OzmMatrix(OzmVector4, OzmQuaternion, OzmVector4)", "OzmMatrix(OzmAMatrix)"]),
    (OzmQuaternion, OzmDouble4, ["OzmQuaternion()", "OzmQuaternion(OzmQuaternion)",
                                 "OzmQuaternion(float, float, float, float = 1)"]),
])
def test_constructors_and_bases(cls, base, lines):
    assert cls.__doc__.splitlines() == lines
    assert cls.__bases__ == (base,)


AMATRIX_METHODS = [
    "Get(self, int, int) -> float", "GetRow(self, int) -> OzmVector4", "GetColumn(self, int) -> OzmVector4",
    "GetT(self) -> OzmVector4", "GetR(self) -> OzmVector4", "GetQ(self) -> OzmQuaternion", "GetS(self) -> OzmVector4",
    "SetIdentity(self)", "SetT(self, OzmVector4)", "SetR(self, OzmVector4)", "SetQ(self, OzmQuaternion)",
    "SetS(self, OzmVector4)", "SetTRS(self, OzmVector4, OzmVector4, OzmVector4)",
    "SetTQS(self, OzmVector4, OzmQuaternion, OzmVector4)", "MultT(self, OzmVector4) -> OzmVector4",
    "MultR(self, OzmVector4) -> OzmVector4", "MultQ(self, OzmQuaternion) -> OzmQuaternion",
    "MultS(self, OzmVector4) -> OzmVector4", "Inverse(self) -> OzmAMatrix", "Transpose(self) -> OzmAMatrix",
    "IsIdentity(self, float = OZMSDK_TOLERANCE) -> bool",
]
MATRIX_METHODS = [
    "Get(self, int, int) -> float", "Set(self, int, int, float)", "GetRow(self, int) -> OzmVector4",
    "GetColumn(self, int) -> OzmVector4", "SetRow(self, int, OzmVector4)", "SetColumn(self, int, OzmVector4)",
    "SetIdentity(self)", "SetTRS(self, OzmVector4, OzmVector4, OzmVector4)",
    "SetTQS(self, OzmVector4, OzmQuaternion, OzmVector4)",
    "GetElements(self, OzmVector4, OzmQuaternion, OzmVector4, OzmVector4) -> float", "Inverse(self) -> OzmMatrix",
    "Transpose(self) -> OzmMatrix", "MultNormalize(self, OzmVector4) -> OzmVector4",
]
QUATERNION_METHODS = [
    "GetAt(self, int) -> float", "SetAt(self, int, float)", "Set(self, float, float, float, float = 1)",
    "Product(self, OzmQuaternion) -> OzmQuaternion", "Normalize(self)", "Conjugate(self)",
    "ComposeSphericalXYZ(self, OzmVector4)", "DecomposeSphericalXYZ(self) -> OzmVector4",
]


@pytest.mark.parametrize("cls, docs", [(OzmAMatrix, AMATRIX_METHODS), (OzmMatrix, MATRIX_METHODS),
                                       (OzmQuaternion, QUATERNION_METHODS)])
def test_method_docstrings(cls, docs):
    for doc in docs:
        assert getattr(cls, doc.split("(")[0]).__doc__ == doc


def test_defaults_are_identities():
    assert OzmAMatrix().IsIdentity()
    assert OzmMatrix() == OzmMatrix(OzmAMatrix())
    assert OzmMatrix() == OzmAMatrix() and OzmAMatrix() == OzmMatrix()
    assert vec(OzmQuaternion()) == [0, 0, 0, 1]
    row = OzmAMatrix()[3]
    assert isinstance(row, OzmDouble4) and vec(row) == [0, 0, 0, 1]


def test_row_three_is_the_translation():
    m = trs((1, 2, 3), (90, 0, 0))
    assert close(vec(m[1]), [0, 0, 1, 0]) and close(vec(m[2]), [0, -1, 0, 0])
    assert vec(m[3]) == [1, 2, 3, 1]
    assert close(vec(m.MultT(OzmVector4(0, 1, 0, 1))), [1, 2, 4, 1])
    assert vec(m.GetT()) == [1, 2, 3, 0]
    assert vec(m.GetRow(3)) == [1, 2, 3, 1]
    assert m.Get(3, 2) == 3


def test_product_applies_the_right_operand_first():
    a = trs(t=(1, 0, 0))
    b = trs(r=(0, 0, 90))
    assert close(vec((a * b).MultT(OzmVector4(1, 0, 0))), [1, 1, 0, 0])
    assert close(vec((b * a).MultT(OzmVector4(1, 0, 0))), [0, 2, 0, 0])
    c = trs((1, -2, 3), (10, 20, 30), (2, 0.5, -1))
    d = trs((-4, 5, 0.5), (-70, 15, 100), (1, 3, 0.25))
    p = OzmVector4(0.3, -1.7, 2.2, 1)
    assert close(vec((c * d).MultT(p)), vec(c.MultT(d.MultT(p))))
    e = OzmAMatrix(c)
    e *= d
    assert e == c * d


def test_euler_angles_are_degrees():
    m = trs(r=(10, 20, 30))
    assert close(vec(m.GetR()), [10, 20, 30, 0])
    locked = trs(r=(10, 90, 30))
    assert close(vec(locked.GetR()), [-20, 90, 0, 0], 1e-6)  # gimbal lock: z 0, x takes the rest
    scaled = trs((1, 2, 3), (10, 20, 30), (2, 3, 4))
    assert close(vec(scaled.GetS()), [2, 3, 4, 0])
    assert close(vec(trs(s=(-1, 1, 1)).GetS()), [-1, -1, -1, 0])
    assert close(vec(scaled.MultS(OzmVector4(0.5, 2, 1))), [1, 6, 4, 0])
    q = trs(r=(90, 0, 0)).GetQ()
    h = math.sqrt(0.5)
    assert isinstance(q, OzmQuaternion) and close(vec(q), [h, 0, 0, h])
    turned = trs(r=(0, 0, 30)).MultR(OzmVector4(0, 0, 15))
    assert close(vec(turned), [0, 0, 45, 0])


def test_setters_rebuild_the_matrix():
    m = trs((1, 2, 3), (10, 20, 30), (2, 3, 4))
    m.SetR(OzmVector4(0, 0, 90))
    assert m == trs((1, 2, 3), (0, 0, 90), (2, 3, 4))
    m.SetS(OzmVector4(1, 1, 1))
    m.SetT(OzmVector4(7, 8, 9))
    assert m == trs((7, 8, 9), (0, 0, 90))
    h = math.sqrt(0.5)
    m.SetQ(OzmQuaternion(h, 0, 0, h))
    assert close(vec(m.GetR()), [90, 0, 0, 0])
    m.SetTQS(OzmVector4(1, 1, 1), OzmQuaternion(h, 0, 0, h), OzmVector4(2, 2, 2))
    assert m == trs((1, 1, 1), (90, 0, 0), (2, 2, 2))
    m.SetTRS(OzmVector4(), OzmVector4(), OzmVector4(1, 1, 1))
    assert m.IsIdentity()
    m.SetT(OzmVector4(1, 0, 0))
    m.SetIdentity()
    assert m.IsIdentity(0)
    assert vec(OzmAMatrix().MultQ(OzmQuaternion(1, 2, 3, 4))) == [1, 2, 3, 4]


def test_inverse_and_transpose():
    a = trs((1, -2, 3), (10, 20, 30), (2, 0.5, -1))
    assert (a * a.Inverse()).IsIdentity()
    assert trs((1, 2, 3), (10, 20, 30), (1, 0, 1)).Inverse().IsIdentity(0)
    t = a.Transpose()
    assert isinstance(t, OzmAMatrix) and t.Get(2, 3) == a.Get(3, 2)


def test_comparison_tolerance_and_identity():
    a = OzmMatrix()
    a.Set(2, 1, 2e-6)
    assert a != OzmMatrix() and a != OzmAMatrix()
    a.Set(2, 1, 5e-7)
    assert a == OzmMatrix() and a == OzmAMatrix() and OzmAMatrix() == a
    m = OzmAMatrix()
    assert m.IsIdentity(0)
    assert OzmAMatrix() != "matrix"  # declined: identity fallback


def test_amatrix_operators():
    m = trs((5, 5, 5), (0, 0, 0), (1, 2, 3))
    doubled = m * 2.0
    assert vec(doubled.GetT()) == [0, 0, 0, 0] and close(vec(doubled.GetS()), [2, 4, 6, 0])
    assert vec((m / 2).GetT()) == [0, 0, 0, 0]
    same = m
    m *= 2.0
    assert m is same and vec(m.GetT()) == [5, 5, 5, 0]
    m /= 4
    assert close(vec(m.GetS()), [0.5, 1, 1.5, 0])
    neg = -OzmAMatrix()
    assert neg.Get(3, 3) == -1 and neg.Get(0, 0) == -1
    for bad in (lambda: OzmAMatrix() * OzmVector4(1, 2, 3), lambda: OzmAMatrix() + OzmAMatrix(),
                lambda: OzmAMatrix() / OzmAMatrix(), lambda: 2 * OzmAMatrix()):
        with pytest.raises(TypeError):
            bad()
    # Division by zero follows IEEE arithmetic.
    assert OzmAMatrix(OzmAMatrix() / 0).Get(0, 0) == math.inf


def test_matrix_operators_and_elements():
    p = OzmMatrix()
    p.SetRow(0, OzmVector4(1, 2, 0, 0.5))
    p.SetRow(1, OzmVector4(0, 1, 3, 0))
    p.SetRow(2, OzmVector4(4, 0, 1, 0.25))
    p.SetRow(3, OzmVector4(1, 1, 1, 2))
    q = trs((1, 2, 3), (10, 20, 30), (1, 2, 3), OzmMatrix)
    product = p * q
    for r in range(4):
        for c in range(4):
            expected = sum(q.Get(r, k) * p.Get(k, c) for k in range(4))
            assert product.Get(r, c) == pytest.approx(expected)
    assert (p + q) - q == p
    acc = OzmMatrix(p)
    acc += q
    acc -= p
    acc *= OzmMatrix()
    assert acc == q
    assert (-p).Get(3, 3) == -2
    assert vec(p.GetColumn(3)) == [0.5, 0, 0.25, 2]
    p.SetColumn(3, OzmVector4(0, 0, 0, 1))
    assert vec(p.GetRow(2)) == [4, 0, 1, 0]
    assert p.Transpose().Get(0, 2) == 4
    for bad in (lambda: p * 2.0, lambda: p / p, lambda: p * OzmAMatrix()):
        with pytest.raises(TypeError):
            bad()


def test_matrix_inverse_with_pivoting_and_singular_fallback():
    m = OzmMatrix()
    for r, values in enumerate([(0, 2, 1, 0), (1, 0, 0, 3), (0, 1, 4, 0), (2, 0, 1, 1)]):
        m.SetRow(r, OzmVector4(*values))
    assert m * m.Inverse() == OzmMatrix()
    m.SetRow(2, OzmVector4(0, 2, 1, 0))
    assert rows(m.Inverse()) == rows(OzmMatrix())


def test_mult_normalize():
    m = OzmMatrix()
    m.SetColumn(3, OzmVector4(0, 0, 1, 2))
    m.Set(3, 0, 1)
    assert vec(m.MultNormalize(OzmVector4(3, 4, 2, 99))) == [1, 1, 0.5, 1]


def test_get_elements_fills_the_arguments_and_returns_the_sign():
    t, q, shear, scale = OzmVector4(), OzmQuaternion(), OzmVector4(9, 9, 9, 9), OzmVector4(9, 9, 9, 9)
    m = OzmMatrix(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 3, 4))
    assert m.GetElements(t, q, shear, scale) == 1.0
    assert close(vec(t), [1, 2, 3, 1]) and close(vec(scale), [2, 3, 4, 9]) and close(vec(shear), [0, 0, 0, 9])
    assert q == trs(r=(10, 20, 30)).GetQ()
    quat_built = OzmMatrix(OzmVector4(1, 2, 3), q, OzmVector4(1, 1, 1))
    assert quat_built == OzmMatrix(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(1, 1, 1))
    mirrored = OzmMatrix(OzmVector4(), OzmVector4(10, 20, 30), OzmVector4(-2, 3, 4))
    assert mirrored.GetElements(t, q, shear, scale) == -1.0
    assert close(vec(scale), [2, 3, 4, 9])
    # A collapsed row has no handedness and no shear to report.
    flat = OzmMatrix(OzmVector4(), OzmVector4(10, 20, 30), OzmVector4(1, 0, 1))
    assert flat.GetElements(t, q, shear, scale) == 0.0
    assert all(math.isfinite(x) for x in vec(shear) + vec(q))


@pytest.mark.parametrize("call", [
    lambda: OzmAMatrix().Get(4, 0), lambda: OzmAMatrix().Get(0, -1), lambda: OzmAMatrix().GetRow(4),
    lambda: OzmAMatrix().GetColumn(-1), lambda: OzmMatrix().Get(0, 4), lambda: OzmMatrix().Set(-1, 0, 1.0),
    lambda: OzmMatrix().Set(0, 4, 1.0), lambda: OzmMatrix().GetRow(7), lambda: OzmMatrix().GetColumn(4),
    lambda: OzmMatrix().SetRow(4, OzmVector4()), lambda: OzmMatrix().SetColumn(-2, OzmVector4()),
    lambda: OzmQuaternion().GetAt(4), lambda: OzmQuaternion().SetAt(-1, 2.0), lambda: OzmQuaternion(1, 2, 3, 4)[4],
    lambda: OzmQuaternion()[-1], lambda: OzmAMatrix()[4], lambda: OzmMatrix()[-1],
])
def test_indices_are_checked(call):
    with pytest.raises(IndexError, match="^sequence index out of range$"):
        call()


def test_out_of_range_write_changes_nothing():
    m = OzmMatrix()
    with pytest.raises(IndexError):
        m.SetRow(4, OzmVector4(5, 5, 5, 5))
    assert m == OzmMatrix()
    q = OzmQuaternion(1, 2, 3, 4)
    with pytest.raises(IndexError):
        q.SetAt(4, 9.0)
    assert vec(q) == [1, 2, 3, 4]


def test_quaternion_hamilton_product():
    i, j, k = OzmQuaternion(1, 0, 0, 0), OzmQuaternion(0, 1, 0, 0), OzmQuaternion(0, 0, 1, 0)
    assert vec(i * j) == vec(k) and vec(j * i) == [0, 0, -1, 0]
    assert vec(j.Product(k)) == vec(i) and vec(k * i) == vec(j)
    assert vec(i * i) == [0, 0, 0, -1]
    assert vec(OzmQuaternion(1, 2, 3, 4) * OzmQuaternion(5, 6, 7, 8)) == [24, 48, 48, -6]
    q = OzmQuaternion(1, 2, 3, 4)
    same = q
    q *= OzmQuaternion(5, 6, 7, 8)
    assert q is same and vec(q) == [24, 48, 48, -6]
    r = OzmQuaternion(0.3, -0.2, 0.5, 0.8)
    assert r * OzmQuaternion() == r


def test_quaternion_operators():
    q = OzmQuaternion(1, 2, 3, 4)
    assert vec(q + 1) == [1, 2, 3, 5]
    assert vec(q - 1) == [1, 2, 3, 3]
    assert vec(q + OzmQuaternion(1, 1, 1, 1)) == [2, 3, 4, 5]
    assert vec(q - OzmQuaternion(1, 1, 1, 1)) == [0, 1, 2, 3]
    assert vec(q * 2) == [2, 4, 6, 8]
    assert vec(q / 2) == [0.5, 1, 1.5, 2]
    assert vec(-q) == [-1, -2, -3, -4]
    assert q / q == OzmQuaternion()
    assert vec(q / OzmQuaternion(0, 0, 0, 0)) == [0, 0, 0, 0]
    same = q
    q += 1
    q -= OzmQuaternion(1, 1, 1, 1)
    q /= 2
    assert q is same and vec(q) == [0, 0.5, 1, 2]
    q /= OzmQuaternion(0, 0, 0, 2)
    assert vec(q) == [0, 0.25, 0.5, 1]
    assert OzmQuaternion(1, 2, 3, 4) == OzmQuaternion(1, 2, 3, 4.0000005)
    assert OzmQuaternion(1, 2, 3, 4) != OzmQuaternion(1, 2, 3, 4.000002)
    assert vec(OzmQuaternion(1, 1, 1, 1) / 0.0) == [math.inf] * 4
    for bad in (lambda: 2 * q, lambda: q * OzmVector4(), lambda: q + "x"):
        with pytest.raises(TypeError):
            bad()


def test_quaternion_methods():
    q = OzmQuaternion(0, 0, 0, 0)
    q.Normalize()
    assert vec(q) == [0, 0, 0, 0]
    q.Set(0, 3, 0)
    assert vec(q) == [0, 3, 0, 1]
    q.SetAt(3, 4)
    q.Normalize()
    assert vec(q) == pytest.approx([0, 0.6, 0, 0.8]) and q.GetAt(1) == q[1]
    q.Conjugate()
    assert vec(q) == pytest.approx([0, -0.6, 0, 0.8])
    q.ComposeSphericalXYZ(OzmVector4(0, 0, 0))
    assert vec(q) == [0, 0, 0, 1]
    assert vec(q.DecomposeSphericalXYZ()) == [0, 0, 0, 0]
    q.ComposeSphericalXYZ(OzmVector4(-45, 60, -15))
    assert close(vec(q.DecomposeSphericalXYZ()), [-45, 60, -15, 0])
