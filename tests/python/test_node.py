import enum
import math

import pytest

import ozm
from ozm import (OzmDouble3, OzmNode, OzmNodeAttribute, OzmNull, OzmProperty, OzmScene, OzmSkeleton, OzmStatus,
                 OzmTime, OzmTransform, OzmVector4)

SRC = OzmNode.EPivotSet.eSourcePivot
DST = OzmNode.EPivotSet.eDestinationPivot
INFINITE = OzmTime(0x7FFFFFFFFFFFFFFF)


def vec(v, count=4):
    return [v[i] for i in range(count)]


@pytest.fixture
def scene(manager):
    return OzmScene.Create(manager, "Scene")


@pytest.fixture
def tree(scene):
    """root - a - (b - c, d): three levels below the scene's root node."""
    root = scene.GetRootNode()
    nodes = {name: OzmNode.Create(scene, name) for name in "abcd"}
    root.AddChild(nodes["a"])
    nodes["a"].AddChild(nodes["b"])
    nodes["b"].AddChild(nodes["c"])
    nodes["a"].AddChild(nodes["d"])
    return root, nodes


# ---- Hierarchy


def test_hierarchy(tree):
    root, n = tree
    a, b, c, d = (n[k] for k in "abcd")
    assert root.GetParent() is None
    assert c.GetParent() is b and b.GetParent() is a and a.GetParent() is root
    assert a.GetChildCount() == 2 and a.GetChildCount(True) == 3 and root.GetChildCount(True) == 4
    assert [a.GetChild(i) for i in range(2)] == [b, d]
    assert a.GetChild(2) is None and a.GetChild(-1) is None
    assert a.GetChild(0) is b  # the same wrapper, not a new one
    # Depth first: a child, its subtree, then the next child.
    assert root.FindChild("c") is c
    assert root.FindChild("c", False) is None
    assert a.FindChild("d", False) is d
    assert root.FindChild("nothing") is None


def test_find_child_by_initial_name(tree):
    root, n = tree
    n["c"].SetName("renamed")
    assert root.FindChild("renamed") is n["c"]
    assert root.FindChild("c") is None
    assert root.FindChild("c", True, True) is n["c"]


def test_reparenting_and_removal(tree):
    root, n = tree
    a, b, c, d = (n[k] for k in "abcd")
    # Adding a child elsewhere takes it from its parent first.
    assert d.AddChild(c)
    assert c.GetParent() is d and b.GetChildCount() == 0
    assert d.RemoveChild(c) is c and c.GetParent() is None
    assert d.RemoveChild(c) is c  # not a child: still the argument
    assert root.AddChild(None) is False
    assert root.RemoveChild(None) is None


def test_create_through_a_container_without_manager(manager):
    assert OzmNode.Create(None, "x") is None
    node = OzmNode.Create(manager, "x")
    assert type(node) is OzmNode and node.GetName() == "x"
    assert type(node.GetClassId()) is ozm.OzmClassId and node.GetClassId().GetName() == "OzmNode"


# ---- Node attributes


def test_attributes_attached_shared_and_detached(manager, tree):
    root, n = tree
    a, b = n["a"], n["b"]
    null = OzmNull.Create(manager, "null")
    bone = OzmSkeleton.Create(manager, "bone")
    assert a.GetNodeAttribute() is None and a.GetDefaultNodeAttributeIndex() == -1
    assert a.AddNodeAttribute(null)
    assert a.GetDefaultNodeAttributeIndex() == 0
    assert a.AddNodeAttribute(null) is False  # already attached
    assert a.AddNodeAttribute(bone)
    assert a.GetNodeAttributeCount() == 2
    assert a.GetNodeAttribute() is null and a.GetNull() is null and a.GetSkeleton() is None
    assert a.GetNodeAttributeByIndex(1) is bone and a.GetNodeAttributeByIndex(2) is None
    assert a.GetNodeAttributeIndex(bone) == 1
    assert a.SetDefaultNodeAttributeIndex(1)
    assert a.GetSkeleton() is bone and a.GetNull() is None
    # Shared: one attribute on two nodes.
    assert b.AddNodeAttribute(bone)
    assert bone.GetNodeCount() == 2 and bone.GetNode(0) is a and bone.GetNode(1) is b
    assert bone.GetNode() is bone.GetNode(0) and bone.GetNode(2) is None
    # Detached: the default index follows.
    assert a.RemoveNodeAttribute(null) is null
    assert a.GetDefaultNodeAttributeIndex() == 0 and a.GetNodeAttribute() is bone
    assert null.GetNodeCount() == 0 and null.GetNode() is None
    assert a.RemoveNodeAttribute(null) is None
    assert a.RemoveNodeAttributeByIndex(5) is None
    assert a.RemoveNodeAttributeByIndex(0) is bone and bone.GetNodeCount() == 1


def test_attribute_errors_through_status(manager, scene):
    node = OzmNode.Create(scene, "n")
    status = OzmStatus()
    assert node.SetDefaultNodeAttributeIndex(0, status) is False
    assert status.GetCode() == OzmStatus.EStatusCode.eIndexOutOfRange
    assert node.GetNodeAttributeIndex(None, status) == -1
    assert status.GetCode() == OzmStatus.EStatusCode.eInvalidParameter
    assert node.GetNodeAttributeIndex(OzmNull.Create(manager, "x"), status) == -1
    assert status.GetCode() == OzmStatus.EStatusCode.eFailure
    assert status.GetErrorString() == "Cannot find node attribute"
    assert node.AddNodeAttribute(None) is False


def test_set_node_attribute_replaces_and_destroys_the_others(manager, scene):
    node = OzmNode.Create(scene, "n")
    first, second, third = (OzmNull.Create(manager, name) for name in ("1", "2", "3"))
    node.AddNodeAttribute(first)
    node.AddNodeAttribute(second)
    assert node.SetNodeAttribute(second) is None  # attached: only made the default
    assert node.GetNodeAttribute() is second
    assert node.SetNodeAttribute(third) is second  # the default comes back, detached
    assert node.GetNodeAttributeCount() == 1 and node.GetNodeAttribute() is third
    assert second.GetNodeCount() == 0 and second.GetName() == "2"
    with pytest.raises(RuntimeError, match="has been deleted"):
        first.GetName()
    assert node.SetNodeAttribute(None) is third and node.GetNodeAttributeCount() == 0


def test_attribute_reaches_python_as_its_class(manager, scene):
    node = OzmNode.Create(scene, "n")
    node.AddNodeAttribute(OzmNull.Create(manager, "x"))
    assert type(node.GetNodeAttribute()) is OzmNull
    assert type(node.GetNodeAttributeByIndex(0)) is OzmNull


# ---- Target, visibility, shading and the by-value vectors


def test_targets_and_visibility(scene):
    node, target, up = (OzmNode.Create(scene, name) for name in ("n", "t", "u"))
    assert node.GetTarget() is None and node.GetTargetUp() is None
    node.SetTarget(target)
    node.SetTargetUp(up)
    assert node.GetTarget() is target and node.GetTargetUp() is up
    node.SetTarget(None)
    assert node.GetTarget() is None
    node.SetPostTargetRotation(OzmVector4(1, 2, 3, 1))
    node.SetTargetUpVector(OzmVector4(0, 0, 1, 0))
    assert vec(node.GetPostTargetRotation()) == [1, 2, 3, 1]
    assert vec(node.GetTargetUpVector()) == [0, 0, 1, 0]
    assert node.GetVisibility()
    node.SetVisibility(False)
    assert not node.GetVisibility() and node.Visibility.Get() == 0.0
    node.SetShadingMode(OzmNode.EShadingMode.eTextureShading)
    assert node.GetShadingMode() is OzmNode.EShadingMode.eTextureShading


@pytest.mark.parametrize("name", ["RotationStiffness", "MinDampRange", "MaxDampRange", "MinDampStrength",
                                  "MaxDampStrength", "PreferedAngle"])
def test_property_triples(scene, name):
    node = OzmNode.Create(scene, "n")
    getattr(node, "Set" + name)(OzmVector4(1, 2, 3, 9))
    assert vec(getattr(node, "Get" + name)()) == [1, 2, 3, 0]
    assert [getattr(node, name + axis).Get() for axis in "XYZ"] == [1, 2, 3]


def test_enumerations_refuse_ints(scene):
    node = OzmNode.Create(scene, "n")
    for enumeration, members in [
        (OzmNode.EPivotSet, ["eSourcePivot", "eDestinationPivot"]),
        (OzmNode.EPivotState, ["ePivotActive", "ePivotReference"]),
        (OzmNode.EShadingMode, ["eHardShading", "eWireFrame", "eFlatShading", "eLightShading", "eTextureShading",
                                "eFullShading"]),
    ]:
        assert issubclass(enumeration, enum.Enum)
        assert [m.name for m in enumeration] == members
        assert [getattr(OzmNode, m) for m in members] == list(range(len(members)))
    with pytest.raises(TypeError, match="SetShadingMode"):
        node.SetShadingMode(OzmNode.eTextureShading)
    with pytest.raises(TypeError, match="GetRotationPivot"):
        node.GetRotationPivot(OzmNode.eSourcePivot)
    with pytest.raises(TypeError):
        node.SetRotationPivot(SRC, (1, 2, 3))
    with pytest.raises(TypeError):
        node.SetRotationPivot(SRC, None)


# ---- Pivot sets


def test_pivot_sets(scene):
    node = OzmNode.Create(scene, "n")
    assert vec(node.GetRotationPivot(SRC)) == [0, 0, 0, 1]
    assert vec(node.GetGeometricScaling(DST)) == [1, 1, 1, 1]
    assert node.GetPivotState(SRC) is OzmNode.EPivotState.ePivotReference
    pivot = node.GetRotationPivot(SRC)
    node.SetRotationPivot(SRC, OzmVector4(1, 2, 3, 1))
    assert vec(pivot) == [0, 0, 0, 1]  # a copy
    assert vec(node.GetRotationPivot(SRC)) == [1, 2, 3, 1]
    assert vec(node.GetRotationPivot(DST)) == [0, 0, 0, 1]
    for name in ("RotationOffset", "PreRotation", "PostRotation", "ScalingOffset", "ScalingPivot",
                 "GeometricTranslation", "GeometricRotation", "GeometricScaling"):
        getattr(node, "Set" + name)(DST, OzmVector4(4, 5, 6, 1))
        assert vec(getattr(node, "Get" + name)(DST)) == [4, 5, 6, 1], name
    node.SetPivotState(SRC, OzmNode.EPivotState.ePivotActive)
    node.SetPivotState(SRC, OzmNode.EPivotState.ePivotReference)  # ignored
    assert node.GetPivotState(SRC) is OzmNode.EPivotState.ePivotActive
    node.SetRotationOrder(DST, ozm.EOzmRotationOrder.eEulerZYX)
    assert node.GetRotationOrder(DST) is ozm.EOzmRotationOrder.eEulerZYX
    assert node.GetRotationOrder(SRC) is ozm.EOzmRotationOrder.eEulerXYZ
    node.SetUseRotationSpaceForLimitOnly(DST, True)
    assert node.GetUseRotationSpaceForLimitOnly(DST) and not node.GetUseRotationSpaceForLimitOnly(SRC)
    node.SetQuaternionInterpolation(SRC, ozm.EOzmQuatInterpMode.eQuatInterpSlerp)
    assert node.GetQuaternionInterpolation(SRC) is ozm.EOzmQuatInterpMode.eQuatInterpSlerp
    assert node.QuaternionInterpolate.Get() is ozm.EOzmQuatInterpMode.eQuatInterpSlerp
    node.ResetPivotSet(DST)
    assert vec(node.GetScalingOffset(DST), 3) == [0, 0, 0]
    assert vec(node.GetGeometricScaling(DST)) == [1, 1, 1, 1]
    assert node.GetRotationOrder(DST) is ozm.EOzmRotationOrder.eEulerXYZ
    assert vec(node.GetPreRotation(DST), 3) == [4, 5, 6]  # kept: the limit-only flag is set


def test_inherit_type_and_rotation_active(scene):
    node = OzmNode.Create(scene, "n")
    assert node.GetTransformationInheritType() is OzmTransform.EInheritType.eInheritRrSs
    node.SetTransformationInheritType(OzmTransform.EInheritType.eInheritRrs)
    assert node.GetTransformationInheritType() is OzmTransform.EInheritType.eInheritRrs
    assert node.InheritType.Get() is OzmTransform.EInheritType.eInheritRrs
    node.InheritType.Set(OzmTransform.EInheritType.eInheritRSrs.value)
    assert node.GetTransformationInheritType() is OzmTransform.EInheritType.eInheritRSrs
    assert not node.GetRotationActive()
    node.SetRotationActive(True)
    assert node.GetRotationActive() and node.RotationActive.Get()


# ---- Property attributes


PROPERTY_CLASSES = {
    "OzmPropertyDouble3": ["LclTranslation", "LclRotation", "LclScaling", "RotationOffset", "RotationPivot",
                           "ScalingOffset", "ScalingPivot", "TranslationMin", "TranslationMax", "PreRotation",
                           "PostRotation", "RotationMin", "RotationMax", "ScalingMin", "ScalingMax",
                           "GeometricTranslation", "GeometricRotation", "GeometricScaling"],
    "OzmPropertyBool1": ["TranslationActive", "TranslationMinX", "TranslationMinY", "TranslationMinZ",
                         "TranslationMaxX", "TranslationMaxY", "TranslationMaxZ", "RotationSpaceForLimitOnly",
                         "RotationActive", "RotationMinX", "RotationMinY", "RotationMinZ", "RotationMaxX",
                         "RotationMaxY", "RotationMaxZ", "ScalingActive", "ScalingMinX", "ScalingMinY",
                         "ScalingMinZ", "ScalingMaxX", "ScalingMaxY", "ScalingMaxZ", "Show",
                         "NegativePercentShapeSupport", "Freeze", "LODBox", "VisibilityInheritance"],
    "OzmPropertyDouble1": ["AxisLen", "RotationStiffnessX", "RotationStiffnessY", "RotationStiffnessZ",
                           "MinDampRangeX", "MinDampRangeY", "MinDampRangeZ", "MaxDampRangeX", "MaxDampRangeY",
                           "MaxDampRangeZ", "MinDampStrengthX", "MinDampStrengthY", "MinDampStrengthZ",
                           "MaxDampStrengthX", "MaxDampStrengthY", "MaxDampStrengthZ", "PreferedAngleX",
                           "PreferedAngleY", "PreferedAngleZ", "Visibility"],
    "OzmPropertyInteger1": ["DefaultAttributeIndex"],
    "OzmPropertyOzmReference": ["LookAtProperty", "UpVectorProperty"],
    "OzmPropertyEOzmQuatInterpMode": ["QuaternionInterpolate"],
    "OzmPropertyEOzmRotationOrder": ["RotationOrder"],
    "OzmPropertyOzmTransformEInheritType": ["InheritType"],
}
SPACED = {"LclTranslation": "Lcl Translation", "LclRotation": "Lcl Rotation", "LclScaling": "Lcl Scaling",
          "VisibilityInheritance": "Visibility Inheritance"}


def test_property_attributes(scene):
    node = OzmNode.Create(scene, "n")
    count = 0
    for cls, names in PROPERTY_CLASSES.items():
        for name in names:
            attribute = getattr(node, name)
            assert type(attribute) is getattr(ozm, cls), name
            assert attribute is getattr(node, name)
            assert attribute.GetName() == SPACED.get(name, name)
            count += 1
    assert count == 71


@pytest.mark.parametrize("name, default, value", [
    ("TranslationMin", [0, 0, 0], [-1, -2, -3]),
    ("TranslationMax", [0, 0, 0], [1, 2, 3]),
    ("RotationMin", [0, 0, 0], [-90, -45, 0]),
    ("RotationMax", [0, 0, 0], [90, 45, 10]),
    ("ScalingMin", [0, 0, 0], [0.5, 0.5, 0.5]),
    ("ScalingMax", [1, 1, 1], [2, 3, 4]),
    ("GeometricScaling", [1, 1, 1], [2, 2, 2]),
    ("LclScaling", [1, 1, 1], [1, 2, 3]),
], ids=lambda v: v if isinstance(v, str) else None)
def test_limit_and_offset_properties(scene, name, default, value):
    node = OzmNode.Create(scene, "n")
    prop = getattr(node, name)
    assert vec(prop.Get(), 3) == default
    assert prop.Set(OzmDouble3(*value))
    assert vec(getattr(node, name).Get(), 3) == value


def test_limit_switches(scene):
    node = OzmNode.Create(scene, "n")
    names = [kind + "Active" for kind in ("Translation", "Rotation", "Scaling")]
    names += [kind + bound + axis for kind in ("Translation", "Rotation", "Scaling") for bound in ("Min", "Max")
              for axis in "XYZ"]
    for name in names:
        assert getattr(node, name).Get() is False, name
        getattr(node, name).Set(True)
        assert getattr(node, name).Get() is True, name


def test_property_attribute_keeps_node_wrapper_and_is_read_only(scene):
    # Another node's handle in place of the node's own would leave the node
    # working on a table that goes with that node: the attributes are read-only.
    a, b = OzmNode.Create(scene, "a"), OzmNode.Create(scene, "b")
    translation = a.LclTranslation
    translation.Set(OzmDouble3(1, 2, 3))
    assert vec(a.LclTranslation.Get(), 3) == [1, 2, 3]
    for value in (OzmProperty(), None, b.Visibility):
        with pytest.raises(AttributeError, match="read-only"):
            a.Visibility = value
    a.SetVisibility(False)
    assert a.Visibility.Get() == 0.0 and b.GetVisibility()


def test_comparison(scene):
    a, b = OzmNode.Create(scene, "a"), OzmNode.Create(scene, "b")
    assert a == a and a == b and not (a != b)
    b.LclTranslation.Set(OzmDouble3(1, 0, 0))
    assert a != b
    assert (a == 1) is False and (a == None) is False  # noqa: E711


# ---- Destruction


def test_destroying_a_node_detaches_its_wrappers(manager, tree):
    root, n = tree
    a, b, c, d = (n[k] for k in "abcd")
    translation = c.LclTranslation
    own, shared = OzmNull.Create(manager, "own"), OzmNull.Create(manager, "shared")
    c.AddNodeAttribute(own)
    c.AddNodeAttribute(shared)
    d.AddNodeAttribute(shared)
    c.Destroy()
    # An attribute goes with the last node that uses it.
    for call in (c.GetName, translation.Get, own.GetName):
        with pytest.raises(RuntimeError, match="has been deleted"):
            call()
    assert b.GetChildCount() == 0
    assert shared.GetNodeCount() == 1 and shared.GetNode() is d
    a.Destroy(True)
    for gone in (a, b, d, shared):
        with pytest.raises(RuntimeError, match="has been deleted"):
            gone.GetName()
    assert root.GetChildCount() == 0


# ---- Evaluation


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def identity():
    return [[float(i == j) for j in range(4)] for i in range(4)]


def translate(t):
    m = identity()
    for i in range(3):
        m[i][3] = t[i]
    return m


def scale(s):
    m = identity()
    for i in range(3):
        m[i][i] = s[i]
    return m


def rotate_xyz(r):
    """Column-vector rotation applying X, then Y, then Z (angles in degrees)."""
    x, y, z = (math.radians(v) for v in r)
    rx = [[1, 0, 0, 0], [0, math.cos(x), -math.sin(x), 0], [0, math.sin(x), math.cos(x), 0], [0, 0, 0, 1]]
    ry = [[math.cos(y), 0, math.sin(y), 0], [0, 1, 0, 0], [-math.sin(y), 0, math.cos(y), 0], [0, 0, 0, 1]]
    rz = [[math.cos(z), -math.sin(z), 0, 0], [math.sin(z), math.cos(z), 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
    return mat_mul(rz, mat_mul(ry, rx))


def inverse(m):
    """Inverse of an affine column-vector matrix (Gauss-Jordan on the 3x3)."""
    a = [row[:3] + [float(i == j) for j in range(3)] for i, row in enumerate(m[:3])]
    for col in range(3):
        pivot = max(range(col, 3), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(3):
            if r != col:
                f = a[r][col]
                a[r] = [v - f * w for v, w in zip(a[r], a[col])]
    inv = [row[3:] + [0.0] for row in a] + [[0.0, 0.0, 0.0, 1.0]]
    for i in range(3):
        inv[i][3] = -sum(inv[i][k] * m[k][3] for k in range(3))
    return inv


def linear(m):
    out = [row[:] for row in m]
    for i in range(3):
        out[i][3] = 0.0
    return out


def rotation_part(m):
    """The rotation of a matrix: its axis images (columns) made unit length."""
    out = identity()
    for c in range(3):
        length = math.sqrt(sum(m[r][c] ** 2 for r in range(3)))
        for r in range(3):
            out[r][c] = m[r][c] / length
    return out


def neg(v):
    return [-x for x in v]


class Spec:
    """A node of the golden table: local values and the pivot data."""

    def __init__(self, t=(0, 0, 0), r=(0, 0, 0), s=(1, 1, 1), inherit=0, roff=None, rpiv=None, soff=None,
                 spiv=None, pre=None, post=None, rotation_active=False):
        self.t, self.r, self.s, self.inherit = t, r, s, inherit
        self.roff, self.rpiv, self.soff, self.spiv = roff, rpiv, soff, spiv
        self.pre, self.post, self.rotation_active = pre, post, rotation_active

    def local_rotation(self):
        m = rotate_xyz(self.r)
        if self.rotation_active:
            if self.pre:
                m = mat_mul(rotate_xyz(self.pre), m)
            if self.post:
                m = mat_mul(m, inverse(rotate_xyz(self.post)))
        return m

    def local_translation(self, lrm):
        """t + Roff + Rp + R (Soff + Sp - S Sp - Rp)."""
        zero = [0.0, 0.0, 0.0]
        spiv, soff = list(self.spiv or zero), list(self.soff or zero)
        rpiv, roff = list(self.rpiv or zero), list(self.roff or zero)
        inner = [soff[i] + spiv[i] - self.s[i] * spiv[i] - rpiv[i] for i in range(3)]
        turned = [sum(lrm[i][k] * inner[k] for k in range(3)) for i in range(3)]
        return [self.t[i] + roff[i] + rpiv[i] + turned[i] for i in range(3)]


def golden_global(chain):
    """Global matrices (column-vector form) of a chain of Specs, root first."""
    result = []
    parent = None
    parent_spec = None
    for spec in chain:
        lrm = spec.local_rotation()
        lsm = scale(spec.s)
        lt = spec.local_translation(lrm)
        if parent is None:
            grm, gsm, gt = lrm, lsm, lt
        else:
            prm = rotation_part(parent)
            pgsm = linear(mat_mul(inverse(prm), linear(parent)))
            grm = mat_mul(prm, lrm)
            if spec.inherit == 0:
                gsm = mat_mul(pgsm, lsm)
            elif spec.inherit == 1:
                gsm = mat_mul(inverse(lrm), mat_mul(pgsm, mat_mul(lrm, lsm)))
            else:
                pls_inv = scale([1.0 / v for v in parent_spec.s])
                gsm = mat_mul(inverse(lrm), mat_mul(pgsm, mat_mul(pls_inv, mat_mul(lrm, lsm))))
            gt = [sum(parent[i][k] * lt[k] for k in range(3)) + parent[i][3] for i in range(3)]
        gx = mat_mul(translate(gt), mat_mul(grm, gsm))
        result.append(gx)
        parent, parent_spec = gx, spec
    return result


def as_rows(m):
    """The matrix as OzmAMatrix stores it: row r holds the image of axis r, row 3 the translation."""
    return [[m[c][r] for c in range(4)] for r in range(4)]


def read(amatrix):
    return [[amatrix.Get(r, c) for c in range(4)] for r in range(4)]


def assert_matrix(actual, expected, tol=1e-9):
    for r in range(4):
        for c in range(4):
            assert abs(actual[r][c] - expected[r][c]) <= tol, (r, c, actual, expected)


def apply(node, spec):
    node.LclTranslation.Set(OzmDouble3(*spec.t))
    node.LclRotation.Set(OzmDouble3(*spec.r))
    node.LclScaling.Set(OzmDouble3(*spec.s))
    node.InheritType.Set(spec.inherit)
    for name, value in (("RotationOffset", spec.roff), ("RotationPivot", spec.rpiv), ("ScalingOffset", spec.soff),
                        ("ScalingPivot", spec.spiv), ("PreRotation", spec.pre), ("PostRotation", spec.post)):
        if value:
            getattr(node, "Set" + name)(SRC, OzmVector4(*value))
    if spec.rotation_active:
        node.SetRotationActive(True)


PARENT = Spec(t=(1, 2, 3), r=(10, 20, 30), s=(2, 1, 0.5))
CHAINS = {
    "translation only": [Spec(t=(1, -2, 3))],
    "rotation and scaling": [Spec(t=(4, 5, 6), r=(30, -45, 60), s=(1, 2, 3))],
    "rotation pivot and offset": [Spec(t=(1, 0, 0), r=(0, 0, 90), roff=(0, 1, 0), rpiv=(2, 0, 0))],
    "scaling pivot and offset": [Spec(r=(0, 90, 0), s=(2, 3, 4), soff=(1, 1, 1), spiv=(0, 2, 0))],
    "all pivots": [Spec(t=(1, 2, 3), r=(15, 25, 35), s=(2, 2, 3), roff=(1, 0, 0), rpiv=(0, 1, 0),
                        soff=(0, 0, 1), spiv=(1, 1, 1))],
    "pre and post rotation ignored without limits": [Spec(r=(10, 0, 0), pre=(0, 30, 0), post=(0, 0, 40))],
    "pre and post rotation with limits active": [Spec(r=(10, 0, 0), pre=(0, 30, 0), post=(0, 0, 40),
                                                      rotation_active=True)],
    "child inherits RrSs": [PARENT, Spec(t=(1, 1, 1), r=(0, 0, 45), s=(1, 2, 1), inherit=0)],
    "child inherits RSrs": [PARENT, Spec(t=(1, 1, 1), r=(0, 0, 45), s=(1, 2, 1), inherit=1)],
    "child inherits Rrs": [PARENT, Spec(t=(1, 1, 1), r=(0, 0, 45), s=(1, 2, 1), inherit=2)],
    "three levels": [PARENT, Spec(t=(0, 3, 0), r=(90, 0, 0), rpiv=(0, 1, 0)), Spec(t=(2, 0, 0), s=(3, 3, 3))],
}


@pytest.mark.parametrize("chain", list(CHAINS.values()), ids=list(CHAINS))
def test_evaluated_transforms_match_the_formula(scene, chain):
    parent = scene.GetRootNode()
    nodes = []
    for i, spec in enumerate(chain):
        node = OzmNode.Create(scene, f"n{i}")
        parent.AddChild(node)
        apply(node, spec)
        nodes.append(node)
        parent = node
    expected = golden_global(chain)
    for i, node in enumerate(nodes):
        assert_matrix(read(node.EvaluateGlobalTransform()), as_rows(expected[i]))
        local = expected[i] if i == 0 else mat_mul(inverse(expected[i - 1]), expected[i])
        assert_matrix(read(node.EvaluateLocalTransform()), as_rows(local))


def test_evaluation_results_are_views_of_the_cache(scene):
    node = OzmNode.Create(scene, "n")
    scene.GetRootNode().AddChild(node)
    node.LclTranslation.Set(OzmDouble3(1, 2, 3))
    first = node.EvaluateGlobalTransform()
    assert first is node.EvaluateGlobalTransform(INFINITE)
    assert vec(first.GetT(), 3) == [1, 2, 3]
    translation = node.EvaluateLocalTranslation()
    rotation = node.EvaluateLocalRotation()
    assert translation is not rotation
    node.LclTranslation.Set(OzmDouble3(4, 5, 6))
    again = node.EvaluateGlobalTransform(INFINITE, SRC, False, True)
    assert again is first and vec(first.GetT(), 3) == [4, 5, 6]
    assert vec(translation, 3) == [4, 5, 6]
    with pytest.raises(TypeError):
        node.EvaluateGlobalTransform(None)


def test_bounding_box_without_mesh(scene):
    node = OzmNode.Create(scene, "n")
    low, high, center = OzmVector4(1, 1, 1), OzmVector4(1, 1, 1), OzmVector4(1, 1, 1)
    assert node.EvaluateGlobalBoundingBoxMinMaxCenter(low, high, center) is False
    big = 1.7976931348623157e308
    assert vec(low) == [big, big, big, 0] and vec(high) == [-big, -big, -big, 0]
    assert vec(center) == [0, 0, 0, 0]


def test_views_go_with_their_records(manager, scene):
    """A view of a destroyed node, or of a cleared scene's records, raises
    instead of reading freed memory; views of other scenes stay."""
    root = scene.GetRootNode()
    node = OzmNode.Create(scene, "n")
    root.AddChild(node)
    other = OzmScene.Create(manager, "other")
    kept_node = OzmNode.Create(other, "kept")
    other.GetRootNode().AddChild(kept_node)
    kept_node.LclTranslation.Set(OzmDouble3(7, 8, 9))
    node_view, root_view = node.EvaluateGlobalTransform(), root.EvaluateLocalTranslation()
    kept = kept_node.EvaluateGlobalTransform()
    translation = node.EvaluateLocalTranslation()
    del node
    scene.Clear()
    for view in (node_view, root_view, translation):
        with pytest.raises(RuntimeError, match="has been deleted"):
            view.GetT() if hasattr(view, "GetT") else view[0]
    assert vec(kept.GetT(), 3) == [7, 8, 9]
    # Evaluating again hands out a working view.
    assert vec(root.EvaluateLocalTranslation(), 3) == [0, 0, 0]
    kept_node.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        kept.GetT()
