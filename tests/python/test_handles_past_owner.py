"""Handles kept past the object, scene or manager they came from.

Each case runs in a child interpreter, so a crash fails the case instead of
ending the whole run: the child keeps handles of one kind, lets their owner
go, then calls every public method of each handle's class with arguments
built from its docstrings (every overload, each parameter tried with a few
plausible values). Python exceptions are allowed; a crash is not. Handles of
the value kinds (property, data type, class id) must also answer exactly as
a default-constructed handle of their class does."""

import signal
import subprocess
import sys
import textwrap

import pytest

# The sweep, shared by every child. `sweep(handles, context, compare)` calls
# every method of each handle; with compare, it also calls the method of a
# default-made handle of the same class and compares the answers.
SWEEP = r'''
import enum
import itertools
import sys

import ozm

ALLOWED = (TypeError, ValueError, RuntimeError, IndexError, OverflowError)
problems = []


def resolve(name):
    target = ozm
    for part in name.split("."):
        target = getattr(target, part, None)
        if target is None:
            return None
    return target


def candidates(type_name, context):
    plain = {
        "int": [0, 1, -1, 2**31 - 1],
        "float": [0.5, -1.0],
        "str": ["x", ""],
        "bool": [True, False],
    }
    if type_name in plain:
        return plain[type_name]
    target = resolve(type_name)
    if isinstance(target, type) and issubclass(target, enum.Enum):
        members = list(target)
        return [members[0], members[-1]] if members else [None]
    if not isinstance(target, type):
        return [None]
    found = [value for value in context if isinstance(value, target)]
    if not found:
        try:
            found = [target()]
        except Exception:
            found = []
    return found + [None]


def parameters(signature):
    """The parameter types of one docstring line, and how many are required."""
    inner = signature[signature.index("(") + 1 : signature.rindex(")")]
    types, required = [], 0
    for part in filter(None, (p.strip() for p in inner.split(","))):
        if part == "self":
            continue
        name, _, default = part.partition("=")
        types.append(name.strip())
        if not default:
            required = len(types)
    return types, required


def argument_lists(method, context, limit=48):
    yield ()
    for value in context:
        yield (value,)
    for line in (method.__doc__ or "").splitlines():
        if "(" not in line or ")" not in line:
            continue
        try:
            types, required = parameters(line)
        except ValueError:
            continue
        for count in sorted({required, len(types)}):
            pools = [candidates(t, context) for t in types[:count]]
            yield from itertools.islice(itertools.product(*pools), limit)


def call(method, arguments):
    try:
        return ("value", method(*arguments))
    except ALLOWED as error:
        return ("raised", type(error).__name__)
    except Exception as error:
        problems.append(f"{method.__qualname__}{arguments!r}: unexpected {type(error).__name__}: {error}")
        return ("raised", type(error).__name__)


def normal(value):
    if value is None or isinstance(value, (bool, int, float, str, bytes, enum.Enum)):
        return value
    if isinstance(value, tuple):
        return tuple(normal(v) for v in value)
    if isinstance(value, ozm.OzmString):
        return ("OzmString", str(value))
    if isinstance(value, ozm.OzmProperty):
        return ("OzmProperty", value.IsValid(), value == ozm.OzmProperty())
    if isinstance(value, ozm.OzmDataType):
        return ("OzmDataType", value.Valid(), value.GetName())
    if isinstance(value, ozm.OzmClassId):
        return ("OzmClassId", value.IsValid(), value.GetName())
    return type(value).__name__


def methods(handle):
    for name in sorted(dir(type(handle))):
        if name.startswith("__") and name not in ("__eq__", "__ne__", "__lt__", "__hash__", "__repr__", "__str__"):
            continue
        try:
            method = getattr(handle, name)
        except ALLOWED:
            continue
        if callable(method) and not isinstance(method, type):
            yield name, method


def sweep(handles, context, compare=False):
    calls = 0
    for label, handle in handles:
        for name, method in methods(handle):
            for arguments in argument_lists(method, context):
                got = call(method, arguments)
                calls += 1
                if not compare or name in ("__repr__", "__str__", "__hash__"):
                    continue
                want = call(getattr(type(handle)(), name), arguments)
                got = (got[0], normal(got[1]) if got[0] == "value" else got[1])
                want = (want[0], normal(want[1]) if want[0] == "value" else want[1])
                if got != want:
                    problems.append(f"{label}.{name}{arguments!r}: {got!r}, a default handle: {want!r}")
    return calls


def finish(calls):
    if problems:
        print("\n".join(problems[:40]), file=sys.stderr)
        sys.exit(3)
    print(f"{calls} calls", file=sys.stderr)
'''


def run_child(body):
    """Runs SWEEP and body in a new interpreter; fails on a signal, an
    unexpected exception or a mismatch the child reports."""
    script = SWEEP + "\n" + textwrap.dedent(body)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    if done.returncode < 0:
        pytest.fail(f"the child died of {signal.Signals(-done.returncode).name}:\n{done.stderr[-3000:]}")
    assert done.returncode == 0, done.stderr[-3000:]
    assert " calls" in done.stderr


# Every way of getting a property handle, kept while its owner goes. The
# owner kinds: a node (or the scene or manager around it) and IO settings.
PROPERTY_HANDLES = r'''
manager = ozm.OzmManager.Create()
keep = ozm.OzmManager.Create()  # a live manager: its objects serve as arguments
live_scene = ozm.OzmScene.Create(keep, "live")
live_node = ozm.OzmNode.Create(live_scene, "live node")
live_stack = ozm.OzmAnimStack.Create(live_scene, "stack")
live_layer = ozm.OzmAnimLayer.Create(live_scene, "layer")
live_stack.AddMember(live_layer)
live_property = ozm.OzmProperty.Create(live_node, ozm.OzmDoubleDT, "live")

scene = ozm.OzmScene.Create(manager, "scene")
node = ozm.OzmNode.Create(scene, "node")
settings = ozm.OzmIOSettings.Create(manager, "settings")
owner = settings if OWNER == "settings" else node
created = ozm.OzmProperty.Create(owner, ozm.OzmEnumDT, "w")
created.AddEnumValue("a")
child = ozm.OzmProperty.Create(created, ozm.OzmDoubleDT, "c")
# Connections to live objects, which the owner's going must undo.
assert created.ConnectSrcProperty(live_property) and created.ConnectDstObject(live_node)
assert live_property.GetDstPropertyCount() == 1 and live_node.GetSrcPropertyCount() == 1
handles = [
    ("Create", created),
    ("child", child),
    ("FindProperty", owner.FindProperty("w")),
    ("FindPropertyHierarchical", owner.FindPropertyHierarchical("w|c")),
    ("GetFirstProperty", owner.GetFirstProperty()),
    ("GetNextProperty", owner.GetNextProperty(owner.GetFirstProperty())),
    ("root", ozm.OzmProperty(owner.RootProperty)),
    ("failed search", owner.FindProperty("absent")),
    ("copy", ozm.OzmProperty(created)),
]
if OWNER != "settings":
    handles += [
        ("member copy", ozm.OzmProperty(node.LclTranslation)),
        ("typed copy", ozm.OzmPropertyDouble3(node.LclTranslation)),
    ]
member = owner.RootProperty

if OWNER == "node":
    node.Destroy()
elif OWNER == "scene":
    scene.Destroy()
elif OWNER == "settings":
    settings.Destroy()
else:
    manager.Destroy()

for label, handle in handles:
    assert not handle.IsValid(), label
    assert handle.GetName() == "" and handle.GetOzmObject() is None, label
    assert handle == ozm.OzmProperty(), label
try:
    member.IsValid()
    problems.append("a member property of a destroyed object answered")
except RuntimeError:
    pass

context = [live_node, live_scene, live_layer, live_stack, keep, live_property, ozm.OzmDoubleDT, ozm.OzmCriteria()]
context += [handle for _, handle in handles]
calls = sweep(handles, context, compare=True)
# The stale handles as arguments of a live handle and of the class's
# static operations.
for label, handle in handles:
    for name in ("CompareValue", "CopyValue", "IsChildOf", "IsDescendentOf", "GetNextDescendent",
                 "ConnectSrcProperty", "ConnectDstProperty", "IsConnectedSrcProperty", "DisconnectSrcProperty"):
        calls += 1
        call(getattr(live_property, name), (handle,))
    for arguments in ((handle, ozm.OzmDoubleDT, "n"), (live_node, handle), (handle, handle)):
        calls += 2
        call(ozm.OzmProperty.Create, arguments)
        call(ozm.OzmProperty.CreateFrom, arguments[:2])
    assert ozm.OzmProperty.HasDefaultValue(handle), label
assert live_property.IsValid() and live_property.GetDstPropertyCount() == 0
assert live_property.GetSrcPropertyCount() == 0 and live_node.GetSrcPropertyCount() == 0
keep.Destroy()
finish(calls)
'''


@pytest.mark.parametrize("owner", ["node", "scene", "manager", "settings"])
def test_property_handles_past_their_owner(owner):
    run_child(f"OWNER = {owner!r}\n" + PROPERTY_HANDLES)


def test_data_type_and_class_id_handles_past_their_tables():
    run_child(
        r'''
        manager = ozm.OzmManager.Create()
        node = ozm.OzmNode.Create(manager, "node")
        made = ozm.OzmDataType.Create("Made", ozm.EOzmType.eOzmDouble)
        derived = ozm.OzmDataType.Create("Derived", made)
        freed = ozm.OzmDataType.Create("Freed", ozm.EOzmType.eOzmInt)
        freed_copy = ozm.OzmDataType(freed)
        freed.Destroy()
        types = [
            ("built-in", ozm.OzmDataType(ozm.OzmDouble3DT)),
            ("made", made),
            ("derived", derived),
            ("destroyed", freed_copy),
            ("of a property", node.LclTranslation.GetPropertyDataType()),
        ]
        ids = [("node class", node.GetClassId()), ("parent class", node.GetClassId().GetParent())]
        calls = sweep(types[3:4], [ozm.OzmDoubleDT], compare=True)
        manager.Destroy()
        for label, handle in types:
            assert not handle.Valid() and handle == ozm.OzmUndefinedDT, label
        for label, handle in ids:
            assert not handle.IsValid(), label
        calls += sweep(types, [handle for _, handle in types], compare=True)
        calls += sweep(ids, [handle for _, handle in ids], compare=True)
        finish(calls)
        '''
    )


# Layer elements, their arrays and layers reached through a mesh, and keys
# copied out of a curve; the owner goes in one of three ways.
GEOMETRY_AND_KEYS = r'''
manager = ozm.OzmManager.Create()
scene = ozm.OzmScene.Create(manager, "scene")
mesh = ozm.OzmMesh.Create(scene, "mesh")
mesh.InitControlPoints(4)
layer = mesh.GetLayer(mesh.CreateLayer())
E = ozm.OzmLayerElement.EType
handles = [("layer", layer)]
for kind in (E.eNormal, E.eUV, E.eMaterial, E.eVertexColor, E.eSmoothing, E.eVisibility):
    element = layer.CreateLayerElementOfType(kind)
    handles.append((kind.name, element))
    for getter in ("GetDirectArray", "GetIndexArray"):
        if hasattr(element, getter):
            handles.append((kind.name + " " + getter, getattr(element, getter)()))
handles.append(("CreateElementNormal", mesh.CreateElementNormal()))
curve = ozm.OzmAnimCurve.Create(scene, "curve")
curve.KeyModifyBegin()
curve.KeyAdd(ozm.OzmTime(0))
curve.KeyModifyEnd()
handles.append(("curve key", curve.KeyGet(0)))

if OWNER == "owner":
    mesh.Destroy()
    curve.Destroy()
elif OWNER == "scene":
    scene.Destroy()
else:
    manager.Destroy()

context = [handle for _, handle in handles] + [ozm.OzmTime(5), ozm.OzmVector4(), ozm.OzmVector2(), ozm.OzmColor()]
calls = sweep(handles, context)
finish(calls)
'''


@pytest.mark.parametrize("owner", ["owner", "scene", "manager"])
def test_layer_elements_and_curve_keys_past_their_owner(owner):
    run_child(f"OWNER = {owner!r}\n" + GEOMETRY_AND_KEYS)
