"""Global settings made from Python: OzmGlobalSettings(manager, name) builds
bare settings with the class's constructor alone (no properties, not
initialised, not among the manager's objects) that belong to their Python
object; the manager's end ends those a script still holds. The SDK calls the
methods of a Python subclass named after the settings' virtual operations;
a Python GetClassId may name only classes that the settings are."""

import gc
from types import SimpleNamespace

import ozm
import pytest
from ozm import (OzmAxisSystem, OzmClassId, OzmCollection, OzmColor, OzmCriteria, OzmGlobalCameraSettings,
                 OzmGlobalSettings, OzmManager, OzmNode, OzmObject, OzmProperty, OzmScene, OzmString, OzmStringList,
                 OzmSystemUnit, OzmTime, OzmTimeSpan)

EObjectFlag = OzmObject.EObjectFlag
ECloneType = OzmObject.ECloneType
ONE_SECOND = 141120000

AXIS_SYSTEMS = ("posewright", "VaskoZUp", "VaskoYUp", "Dexmo", "OpenGL", "DirectX", "Lightwave")


def axis_name(axis_system):
    return next((name for name in AXIS_SYSTEMS if getattr(OzmAxisSystem, name) == axis_system), "other")


def reading(settings):
    """Every setting, in a form that compares and prints plainly."""
    color = settings.GetAmbientColor()
    span = settings.GetTimelineDefaultTimeSpan()
    return {
        "axis": axis_name(settings.GetAxisSystem()),
        "original up axis": settings.GetOriginalUpAxis(),
        "unit": settings.GetSystemUnit().GetScaleFactor(),
        "original unit": settings.GetOriginalSystemUnit().GetScaleFactor(),
        "ambient": (color.mRed, color.mGreen, color.mBlue, color.mAlpha),
        "camera": str(settings.GetDefaultCamera()),
        "time mode": settings.GetTimeMode(),
        "span": (span.GetStart().Get(), span.GetStop().Get()),
    }


FRESH = {
    "axis": "posewright",
    "original up axis": -1,
    "unit": 1.0,
    "original unit": 1.0,
    "ambient": (0.0, 0.0, 0.0, 1.0),
    "camera": "Producer Perspective",
    "time mode": OzmTime.EMode.eFrames30,
    "span": (0, ONE_SECOND),
}


class Tracked(OzmGlobalSettings):
    """Tells which settings the SDK ended."""

    ended = []

    def __dtor__(self):
        Tracked.ended.append(self.GetName())


@pytest.fixture
def tracked():
    Tracked.ended = []
    return Tracked.ended


# ---- The constructor -----------------------------------------------------------

def test_the_constructor_makes_bare_settings_that_python_owns(manager):
    made = OzmGlobalSettings(manager, "made")
    created = OzmGlobalSettings.Create(manager, "created")
    assert type(made) is OzmGlobalSettings
    assert made.GetName() == "made"
    assert made.GetClassId() == OzmGlobalSettings.ClassId == created.GetClassId()
    assert ozm.ispyowned(made) and not ozm.ispyowned(created)
    # Only Create runs the set-up that defines the properties and marks the
    # settings initialised.
    assert not made.GetObjectFlags(EObjectFlag.eInitialized)
    assert created.GetObjectFlags(EObjectFlag.eInitialized)
    assert not made.RootProperty.IsValid()
    assert not made.FindProperty("DefaultCamera").IsValid()
    assert created.FindProperty("DefaultCamera").IsValid()


def test_bare_settings_read_as_fresh_created_ones(manager):
    made = OzmGlobalSettings(manager, "")
    created = OzmGlobalSettings.Create(manager, "")
    assert reading(made) == reading(created) == FRESH


WRITES = [
    ("SetAxisSystem", OzmAxisSystem.VaskoZUp, "axis"),
    ("SetOriginalUpAxis", OzmAxisSystem.VaskoZUp, "original up axis"),
    ("SetSystemUnit", OzmSystemUnit.m, "unit"),
    ("SetOriginalSystemUnit", OzmSystemUnit.Inch, "original unit"),
    ("SetAmbientColor", OzmColor(0.5, 0.25, 1.0), "ambient"),
    ("SetDefaultCamera", "Producer Top", "camera"),
    ("SetTimeMode", OzmTime.EMode.eFrames24, "time mode"),
    ("SetTimelineDefaultTimeSpan", OzmTimeSpan(OzmTime(5), OzmTime(7)), "span"),
]


@pytest.mark.parametrize("setter, argument, changes", WRITES, ids=[case[0] for case in WRITES])
def test_bare_settings_ignore_every_write(manager, setter, argument, changes):
    made = OzmGlobalSettings(manager, "")
    created = OzmGlobalSettings.Create(manager, "")
    answers = [getattr(settings, setter)(argument) for settings in (made, created)]
    # The one setter that answers says whether it wrote.
    assert answers == ([False, True] if setter == "SetDefaultCamera" else [None, None])
    assert reading(made) == FRESH
    assert reading(created)[changes] != FRESH[changes]


@pytest.mark.parametrize("arguments, keywords, message", [
    (lambda m: (None, "x"), {}, "OzmGlobalSettings(OzmManager, str): argument 1 has unexpected type 'NoneType'"),
    (lambda m: (OzmScene.Create(m, ""), "x"), {},
     "OzmGlobalSettings(OzmManager, str): argument 1 has unexpected type 'OzmScene'"),
    (lambda m: (m, 5), {}, "OzmGlobalSettings(OzmManager, str): argument 2 has unexpected type 'int'"),
    (lambda m: (), {}, "OzmGlobalSettings(OzmManager, str): not enough arguments"),
    (lambda m: (m, "x", "y"), {}, "OzmGlobalSettings(OzmManager, str): too many arguments"),
    (lambda m: (m, "x"), {"name": "y"}, "'name' is an unknown keyword argument"),
], ids=["no-manager", "not-a-manager", "not-a-name", "no-arguments", "extra-argument", "keyword"])
def test_the_constructor_refuses_bad_arguments(manager, arguments, keywords, message):
    with pytest.raises(TypeError) as caught:
        OzmGlobalSettings(*arguments(manager), **keywords)
    assert str(caught.value) == message


@pytest.mark.parametrize("whose", ["made", "scene's"])
def test_a_second_init_is_refused(manager, whose):
    scene = OzmScene.Create(manager, "")
    settings = OzmGlobalSettings(manager, "first") if whose == "made" else scene.GetGlobalSettings()
    name = settings.GetName()
    with pytest.raises(RuntimeError, match="the settings of this object are made already"):
        settings.__init__(manager, "second")
    assert settings.GetName() == name
    assert ozm.ispyowned(settings) == (whose == "made")


def test_a_name_may_be_none(manager):
    assert OzmGlobalSettings(manager, None).GetName() == ""


def test_create_with_none_answers_none():
    assert OzmGlobalSettings.Create(None, "x") is None


class CameraSettingsSubclass(OzmGlobalCameraSettings):
    pass


@pytest.mark.parametrize("cls", [OzmGlobalCameraSettings, CameraSettingsSubclass], ids=["class", "subclass"])
def test_camera_settings_have_no_constructor(cls):
    with pytest.raises(TypeError, match="^ozm.OzmGlobalCameraSettings cannot be instantiated or sub-classed$"):
        cls()


# ---- Who owns what -------------------------------------------------------------

def test_dropped_settings_leave_their_manager(tracked):
    manager = OzmManager.Create()
    dropped = Tracked(manager, "dropped")
    kept = Tracked(manager, "kept")
    del dropped
    gc.collect()
    # Python deleted the dropped settings, which left their manager (ending
    # them again would touch freed memory): its end ends only the settings
    # still held.
    manager.Destroy()
    assert tracked == ["kept"]
    assert ozm.isdeleted(kept)


@pytest.mark.parametrize("manager_kind", ["created", "python-owned"])
def test_the_managers_end_ends_held_settings_once(tracked, manager_kind):
    manager = OzmManager.Create() if manager_kind == "created" else OzmManager()
    held = Tracked(manager, "held")
    plain = OzmGlobalSettings(manager, "plain")
    if manager_kind == "created":
        manager.Destroy()
    else:
        del manager
        gc.collect()
    assert tracked == ["held"]
    for settings, type_name in ((held, "Tracked"), (plain, "OzmGlobalSettings")):
        with pytest.raises(RuntimeError, match=f"^wrapped C/C\\+\\+ object of type {type_name} has been deleted$"):
            settings.GetDefaultCamera()
    # Freeing the Python objects after their manager deletes nothing again.
    del held, plain
    gc.collect()
    assert tracked == ["held"]


def test_settings_made_while_the_manager_ends_end_with_it(tracked):
    manager = OzmManager.Create()
    late = []

    class Making(ozm.OzmImporter):
        def __dtor__(self):
            late.append(Tracked(manager, "late"))

    making = Making(manager, "")
    manager.Destroy()
    assert ozm.isdeleted(making)
    assert tracked == ["late"]
    assert ozm.isdeleted(late[0])


@pytest.mark.parametrize("end, told", [
    (lambda settings: settings.Destroy(), ["early"]),
    (lambda settings: settings.Destroy(True), ["early"]),
    (ozm.delete, []),
], ids=["Destroy", "Destroy-recursive", "delete"])
def test_settings_ended_early_are_ended_once(manager, tracked, end, told):
    settings = Tracked(manager, "early")
    end(settings)
    assert ozm.isdeleted(settings)
    assert tracked == told
    with pytest.raises(RuntimeError, match="has been deleted"):
        settings.GetName()
    del settings
    gc.collect()
    assert tracked == told


@pytest.mark.parametrize("let_go", [
    lambda settings: None,
    ozm.delete,
    ozm.transferback,
], ids=["dropped", "delete", "transferback"])
@pytest.mark.parametrize("whose", ["scene's", "created"])
def test_python_never_deletes_the_managers_settings(manager, let_go, whose):
    scene = OzmScene.Create(manager, "")

    def find():
        return scene.GetGlobalSettings() if whose == "scene's" else scene.FindSrcObject("extra")

    if whose == "created":
        OzmGlobalSettings.Create(scene, "extra")
    settings = find()
    settings.SetDefaultCamera("Producer Top")
    let_go(settings)
    del settings
    gc.collect()
    assert str(find().GetDefaultCamera()) == "Producer Top"


# ---- Virtual operations re-implemented in Python -------------------------------

class AsObject(OzmGlobalSettings):
    """Claims the class of its base."""

    def GetClassId(self):
        return OzmObject.ClassId

    def inherited_class_id(self):
        return super().GetClassId()


def test_the_sdk_sees_a_python_get_class_id(manager, capsys):
    claiming, plain = AsObject(manager, "claiming"), OzmGlobalSettings(manager, "plain")
    # Clone makes an object of the class that GetClassId names.
    assert type(claiming.Clone()) is OzmObject
    assert type(plain.Clone()) is OzmGlobalSettings
    # The SDK's equality compares the class ids first.
    assert plain == OzmGlobalSettings(manager, "other")
    assert claiming != plain and plain != claiming
    # The wrapped method, reached through super() or the class, answers the
    # class's own id.
    assert claiming.GetClassId() == OzmObject.ClassId
    assert claiming.inherited_class_id() == OzmGlobalSettings.ClassId
    assert OzmGlobalSettings.GetClassId(claiming) == OzmGlobalSettings.ClassId
    assert OzmObject.GetClassId(claiming) == OzmObject.ClassId
    assert capsys.readouterr().err == ""


def raising():
    raise ValueError("no class")


@pytest.mark.parametrize("answer, clone_type, printed", [
    (lambda: OzmGlobalSettings.ClassId, OzmGlobalSettings, ""),
    (lambda: OzmObject.ClassId, OzmObject, ""),
    # No class: nothing to clone, nothing wrong.
    (OzmClassId, type(None), ""),
    # The SDK would take the settings for a node or a scene and cast them so.
    (lambda: OzmNode.ClassId, type(None),
     "TypeError: invalid result from Claiming.GetClassId(), 'OzmNode' is neither OzmGlobalSettings nor one of its "
     "bases"),
    (lambda: OzmScene.ClassId, type(None),
     "TypeError: invalid result from Claiming.GetClassId(), 'OzmScene' is neither OzmGlobalSettings nor one of its "
     "bases"),
    (lambda: 42, type(None),
     "TypeError: invalid result from Claiming.GetClassId(), int cannot be converted to ozm.OzmClassId"),
    (raising, type(None), "ValueError: no class"),
], ids=["own-class", "base-class", "no-class", "node", "scene", "wrong-type", "raises"])
def test_a_python_get_class_id_may_name_only_classes_the_settings_are(manager, capsys, answer, clone_type, printed):
    class Claiming(OzmGlobalSettings):
        def GetClassId(self):
            return answer()

    settings = Claiming(manager, "")
    assert type(settings.Clone()) is clone_type
    err = capsys.readouterr().err
    assert (printed in err) if printed else err == ""


# (operation, arguments, what the settings' own operation answers and does)
OPERATIONS = [
    ("GetClassId", (), lambda result, settings: result == OzmGlobalSettings.ClassId),
    ("Clone", (), lambda result, settings: type(result) is OzmGlobalSettings),
    ("GetSelected", (), lambda result, settings: result is False),
    ("SetSelected", (True,), lambda result, settings: result is None and OzmObject.GetSelected(settings)),
    ("Localize", ("id", "text"), lambda result, settings: result == "text"),
    ("GetUrl", (), lambda result, settings: str(result) == ""),
    ("SetUrl", ("file:///x",), lambda result, settings: result is False),
    ("GetTypeName", (), lambda result, settings: result == ""),
    ("GetTypeFlags", (), lambda result, settings: isinstance(result, OzmStringList)),
]


@pytest.mark.parametrize("name, arguments, expected", OPERATIONS, ids=[case[0] for case in OPERATIONS])
def test_super_reaches_the_settings_own_operation(manager, name, arguments, expected):
    calls = []

    def operation(self, *given):
        calls.append(given)
        return getattr(super(Delegating, self), name)(*given)

    Delegating = type("Delegating", (OzmGlobalSettings,), {name: operation})
    settings = Delegating(manager, "")
    assert expected(getattr(settings, name)(*arguments), settings)
    assert calls == [arguments]


def test_nothing_can_hold_bare_settings(manager):
    """Without a root property bare settings join no scene, collection or
    document, so the SDK reaches their operations only through GetClassId."""
    calls = []

    class Watched(OzmGlobalSettings):
        def SetSelected(self, selected):
            calls.append(selected)

    settings = Watched(manager, "")
    scene = OzmScene.Create(manager, "")
    collection = OzmCollection.Create(manager, "")
    assert not collection.AddMember(settings)
    assert not scene.ConnectSrcObject(settings)
    assert not settings.ConnectDstObject(scene)
    assert OzmNode.Create(settings, "node") is None
    settings.SetDocument(scene)
    assert settings.GetDocument() is None
    assert scene.FindSrcObject(settings.GetName()) is not settings
    collection.SetSelectedAll(True)
    assert calls == []


# ---- Edge cases of created settings --------------------------------------------

def test_the_default_time_span_is_a_new_copy_each_call(manager):
    settings = OzmScene.Create(manager, "").GetGlobalSettings()
    first = settings.GetTimelineDefaultTimeSpan()
    assert first is not settings.GetTimelineDefaultTimeSpan()
    first.SetStop(OzmTime(5))
    assert settings.GetTimelineDefaultTimeSpan().GetStop().Get() == ONE_SECOND
    settings.SetTimelineDefaultTimeSpan(first)
    assert settings.GetTimelineDefaultTimeSpan().GetStop().Get() == 5


@pytest.mark.parametrize("made", [False, True], ids=["created", "made"])
def test_no_default_camera_name_is_refused(manager, made):
    settings = OzmGlobalSettings(manager, "") if made else OzmGlobalSettings.Create(manager, "")
    assert settings.SetDefaultCamera(None) is False
    assert str(settings.GetDefaultCamera()) == "Producer Perspective"


# ---- Every method on bare settings ----------------------------------------------

def same_as_fresh(name):
    """The answer of fresh created settings."""
    def check(result, context):
        return reading_of(name, result) == reading_of(name, getattr(context.fresh, name)())
    return check


def reading_of(name, value):
    if isinstance(value, OzmString):
        return str(value)
    for kind, read in ((OzmAxisSystem, axis_name), (OzmSystemUnit, lambda unit: unit.GetScaleFactor()),
                       (OzmColor, lambda color: (color.mRed, color.mGreen, color.mBlue, color.mAlpha)),
                       (OzmTimeSpan, lambda span: (span.GetStart().Get(), span.GetStop().Get()))):
        if isinstance(value, kind):
            return read(value)
    return value


def invalid(result, context):
    return isinstance(result, OzmProperty) and not result.IsValid()


def whole_settings(result, context):
    return type(result) is OzmGlobalSettings and result.GetObjectFlags(EObjectFlag.eInitialized) and \
        reading(result) == FRESH


def deleted(result, context):
    return result is None and ozm.isdeleted(context.made)


# (method, arguments from the context, expected answer or a check of it)
METHODS = [
    ("Clone", lambda c: (), whole_settings),
    ("Clone", lambda c: (ECloneType.eReferenceClone,), whole_settings),
    ("Clone", lambda c: (ECloneType.eDeepClone, c.scene), whole_settings),
    ("ConnectDstObject", lambda c: (c.scene,), False),
    ("ConnectDstProperty", lambda c: (c.property,), False),
    ("ConnectSrcObject", lambda c: (c.fresh,), False),
    ("ConnectSrcProperty", lambda c: (c.property,), False),
    ("ContentDecrementLockCount", lambda c: (), None),
    ("ContentIncrementLockCount", lambda c: (), None),
    ("ContentIsLoaded", lambda c: (), True),
    ("ContentIsLocked", lambda c: (), True),
    ("ContentLoad", lambda c: (), 0),
    ("ContentUnload", lambda c: (), 0),
    ("Create", lambda c: (c.manager, "x"), whole_settings),
    ("Create", lambda c: (c.scene, "x"), whole_settings),
    ("Destroy", lambda c: (), deleted),
    ("Destroy", lambda c: (True,), deleted),
    ("DisconnectAllDstObject", lambda c: (), True),
    ("DisconnectAllDstObject", lambda c: (c.criteria,), True),
    ("DisconnectAllSrcObject", lambda c: (), True),
    ("DisconnectAllSrcObject", lambda c: (c.criteria,), True),
    ("DisconnectDstObject", lambda c: (c.scene,), False),
    ("DisconnectDstProperty", lambda c: (c.property,), False),
    ("DisconnectSrcObject", lambda c: (c.fresh,), False),
    ("DisconnectSrcProperty", lambda c: (c.property,), False),
    ("FindDstObject", lambda c: ("x",), None),
    ("FindDstObject", lambda c: (c.criteria, "x"), None),
    ("FindDstProperty", lambda c: ("x",), invalid),
    ("FindProperty", lambda c: ("DefaultCamera",), invalid),
    ("FindProperty", lambda c: ("DefaultCamera", ozm.OzmStringDT), invalid),
    ("FindPropertyHierarchical", lambda c: ("TimeMarker|0",), invalid),
    ("FindPropertyHierarchical", lambda c: ("TimeMarker|0", ozm.OzmStringDT), invalid),
    ("FindSrcObject", lambda c: ("x",), None),
    ("FindSrcObject", lambda c: (c.criteria, "x"), None),
    ("FindSrcProperty", lambda c: ("x",), invalid),
    ("GetAllObjectFlags", lambda c: (), OzmObject.eSavable | OzmObject.eContentLoaded),
    ("GetAmbientColor", lambda c: (), same_as_fresh("GetAmbientColor")),
    ("GetAxisSystem", lambda c: (), same_as_fresh("GetAxisSystem")),
    ("GetClassId", lambda c: (), lambda result, c: result == OzmGlobalSettings.ClassId),
    ("GetClassRootProperty", lambda c: (), lambda result, c: isinstance(result, OzmProperty)),
    ("GetDefaultCamera", lambda c: (), same_as_fresh("GetDefaultCamera")),
    ("GetDocument", lambda c: (), None),
    ("GetDstObject", lambda c: (), None),
    ("GetDstObject", lambda c: (c.criteria,), None),
    ("GetDstObjectCount", lambda c: (), 0),
    ("GetDstObjectCount", lambda c: (c.criteria,), 0),
    ("GetDstProperty", lambda c: (), invalid),
    ("GetDstPropertyCount", lambda c: (), 0),
    ("GetFirstProperty", lambda c: (), invalid),
    ("GetInitialName", lambda c: (), "made"),
    ("GetName", lambda c: (), "made"),
    ("GetNameOnly", lambda c: (), "made"),
    ("GetNameSpaceArray", lambda c: (":",), []),
    ("GetNameSpaceOnly", lambda c: (), ""),
    ("GetNameSpacePrefix", lambda c: (), same_as_fresh("GetNameSpacePrefix")),
    ("GetNameWithNameSpacePrefix", lambda c: (), "made"),
    ("GetNameWithoutNameSpacePrefix", lambda c: (), "made"),
    ("GetNextProperty", lambda c: (c.property,), invalid),
    ("GetObjectFlags", lambda c: (EObjectFlag.eInitialized,), False),
    ("GetOriginalSystemUnit", lambda c: (), same_as_fresh("GetOriginalSystemUnit")),
    ("GetOriginalUpAxis", lambda c: (), same_as_fresh("GetOriginalUpAxis")),
    ("GetReferenceTo", lambda c: (), None),
    ("GetReferencedBy", lambda c: (0,), IndexError),
    ("GetReferencedByCount", lambda c: (), 0),
    ("GetRootDocument", lambda c: (), None),
    ("GetScene", lambda c: (), None),
    ("GetSelected", lambda c: (), False),
    ("GetSrcObject", lambda c: (), None),
    ("GetSrcObject", lambda c: (c.criteria,), None),
    ("GetSrcObjectCount", lambda c: (), 0),
    ("GetSrcObjectCount", lambda c: (c.criteria,), 0),
    ("GetSrcProperty", lambda c: (), invalid),
    ("GetSrcPropertyCount", lambda c: (), 0),
    ("GetSystemUnit", lambda c: (), same_as_fresh("GetSystemUnit")),
    ("GetTimeMode", lambda c: (), same_as_fresh("GetTimeMode")),
    ("GetTimelineDefaultTimeSpan", lambda c: (), same_as_fresh("GetTimelineDefaultTimeSpan")),
    ("GetTypeFlags", lambda c: (), lambda result, c: isinstance(result, OzmStringList)),
    ("GetTypeName", lambda c: (), same_as_fresh("GetTypeName")),
    ("GetUniqueID", lambda c: (), lambda result, c: isinstance(result, int) and result != c.fresh.GetUniqueID()),
    ("GetUrl", lambda c: (), ""),
    ("IsAReferenceTo", lambda c: (), False),
    ("IsConnectedDstObject", lambda c: (c.scene,), False),
    ("IsConnectedDstProperty", lambda c: (c.property,), False),
    ("IsConnectedSrcObject", lambda c: (c.fresh,), False),
    ("IsConnectedSrcProperty", lambda c: (c.property,), False),
    ("IsReferencedBy", lambda c: (), False),
    ("Localize", lambda c: ("id", "text"), "text"),
    ("Localize", lambda c: ("id",), "id"),
    ("RemovePrefix", lambda c: ("ns:name",), "name"),
    ("SetAllObjectFlags", lambda c: (0xffffffff,), None),
    ("SetAmbientColor", lambda c: (OzmColor(1.0, 0.5, 0.25),), None),
    ("SetAxisSystem", lambda c: (OzmAxisSystem.DirectX,), None),
    ("SetDefaultCamera", lambda c: ("Producer Top",), False),
    ("SetDocument", lambda c: (c.scene,), None),
    ("SetDocument", lambda c: (None,), None),
    ("SetInitialName", lambda c: ("renamed",), None),
    ("SetName", lambda c: ("renamed",), None),
    ("SetNameSpace", lambda c: (OzmString("ns"),), None),
    # Marked initialised by hand, the settings still have no property.
    ("SetObjectFlags", lambda c: (EObjectFlag.eInitialized, True), None),
    ("SetOriginalSystemUnit", lambda c: (OzmSystemUnit.km,), None),
    ("SetOriginalUpAxis", lambda c: (OzmAxisSystem.VaskoZUp,), None),
    ("SetSelected", lambda c: (True,), None),
    ("SetSystemUnit", lambda c: (OzmSystemUnit.mm,), None),
    ("SetTimeMode", lambda c: (OzmTime.EMode.eCustom,), None),
    ("SetTimelineDefaultTimeSpan", lambda c: (OzmTimeSpan(OzmTime(3), OzmTime(4)),), None),
    ("SetUrl", lambda c: ("file:///x",), False),
    ("StripPrefix", lambda c: ("ns::name",), "name"),
    ("StripPrefix", lambda c: (OzmString("ns::name"),), "name"),
]

STATIC_METHODS = {"Create", "RemovePrefix", "StripPrefix"}


def case_ids():
    seen = {}
    for name, *_ in METHODS:
        seen[name] = seen.get(name, 0) + 1
        yield name if seen[name] == 1 else f"{name}-{seen[name]}"


def method_names(cls):
    names = set()
    for name in dir(cls):
        if name.startswith("__") or name == "RootProperty":
            continue
        value = getattr(cls, name)
        if callable(value) and not isinstance(value, type):
            names.add(name)
    return names


def test_the_method_table_covers_every_method():
    assert {case[0] for case in METHODS} == method_names(OzmGlobalSettings)


@pytest.fixture
def bare(manager):
    scene = OzmScene.Create(manager, "scene")
    fresh = OzmGlobalSettings.Create(manager, "fresh")
    return SimpleNamespace(manager=manager, scene=scene, fresh=fresh, made=OzmGlobalSettings(manager, "made"),
                           property=fresh.FindProperty("DefaultCamera"),
                           criteria=OzmCriteria.ObjectType(OzmObject.ClassId))


@pytest.mark.parametrize("name, arguments, expected", METHODS, ids=list(case_ids()))
def test_every_method_is_safe_on_bare_settings(bare, name, arguments, expected):
    method = getattr(OzmGlobalSettings if name in STATIC_METHODS else bare.made, name)
    if expected is IndexError:
        with pytest.raises(IndexError, match="^sequence index out of range$"):
            method(*arguments(bare))
        return
    result = method(*arguments(bare))
    if callable(expected):
        assert expected(result, bare)
    else:
        assert reading_of(name, result) == expected
    if name != "Destroy":
        # Still bare, reading as fresh settings, and joined to nothing.
        assert not bare.made.RootProperty.IsValid()
        assert reading(bare.made) == FRESH
        assert bare.made.GetDstObjectCount() == 0 == bare.made.GetSrcObjectCount()
        assert bare.scene.FindSrcObject("made") is None or name == "Clone"


@pytest.mark.parametrize("name, arguments, expected", [case for case in METHODS if case[0] not in STATIC_METHODS],
                         ids=[case_id for case_id, case in zip(case_ids(), METHODS) if case[0] not in STATIC_METHODS])
def test_every_method_of_settings_whose_manager_ended_raises(name, arguments, expected):
    manager = OzmManager.Create()
    context = SimpleNamespace(manager=manager, scene=None, fresh=None, property=OzmProperty(),
                              criteria=OzmCriteria.ObjectType(OzmObject.ClassId))
    settings = OzmGlobalSettings(manager, "made")
    arguments = arguments(context)
    manager.Destroy()
    with pytest.raises(RuntimeError, match="^wrapped C/C\\+\\+ object of type OzmGlobalSettings has been deleted$"):
        getattr(settings, name)(*arguments)
