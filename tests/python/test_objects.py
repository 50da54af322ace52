import gc
import threading

import pytest

import ozm

DELETED = r"wrapped C/C\+\+ object of type {} has been deleted"


def deleted(cls="OzmObject"):
    return pytest.raises(RuntimeError, match=DELETED.format(cls))


def nearest_wrapped_class(class_id):
    """The module class that an object of this class comes back as."""
    while class_id.IsValid():
        cls = getattr(ozm, class_id.GetName(), None)
        if isinstance(cls, type) and issubclass(cls, ozm.OzmObject):
            return cls
        class_id = class_id.GetParent()
    return None


# ---- Creation -----------------------------------------------------------------


def test_objects_are_made_by_the_manager_only():
    with pytest.raises(TypeError):
        ozm.OzmObject()
    assert ozm.OzmObject.Create.__doc__.splitlines() == [
        "Create(OzmManager, str) -> OzmObject", "Create(OzmObject, str) -> OzmObject"]


def test_create_in_manager_and_in_container(manager):
    container = ozm.OzmObject.Create(manager, "Container")
    assert type(container) is ozm.OzmObject and not ozm.ispyowned(container)
    assert container.GetName() == "Container"
    member = ozm.OzmObject.Create(container, "Member")
    assert member.GetName() == "Member"
    assert container.GetSrcObjectCount() == 1 and container.GetSrcObject() is member
    assert member.GetDstObjectCount() == 1 and member.GetDstObject(0) is container
    assert ozm.OzmObject.Create(manager, "").GetName() == ""
    # None as first argument is a missing manager: nothing is made.
    assert ozm.OzmObject.Create(None, "Nothing") is None


def test_class_id_attribute_is_the_class_global(manager):
    first = ozm.OzmObject.ClassId
    assert type(first) is ozm.OzmClassId and first.GetName() == "OzmObject"
    assert not ozm.ispyowned(first)
    assert ozm.unwrapinstance(first) == ozm.unwrapinstance(ozm.OzmObject.ClassId)


@pytest.mark.parametrize("cls", [ozm.OzmObject, ozm.OzmCollection, ozm.OzmCollectionExclusive, ozm.OzmDocument,
                                 ozm.OzmDocumentInfo, ozm.OzmDisplayLayer, ozm.OzmScene, ozm.OzmNode, ozm.OzmNull,
                                 ozm.OzmSkeleton, ozm.OzmGlobalSettings, ozm.OzmSceneReference],
                         ids=lambda cls: cls.__name__)
def test_class_id_cannot_be_replaced_through_an_object(manager, cls):
    # A replaced id would make Create answer objects of another class as
    # objects of this one.
    obj = cls.Create(manager, "Obj")
    with pytest.raises(AttributeError, match="object attribute 'ClassId' is read-only"):
        obj.ClassId = ozm.OzmObject.ClassId if cls is not ozm.OzmObject else ozm.OzmDocument.ClassId
    assert cls.ClassId.GetName() == cls.__name__
    assert type(cls.Create(manager, "Next")) is cls


@pytest.mark.parametrize("cls, attribute", [
    (ozm.OzmObject, "RootProperty"),
    (ozm.OzmDocument, "Roots"),
    (ozm.OzmDocument, "ActiveAnimStackName"),
    (ozm.OzmDocumentInfo, "Url"),
    (ozm.OzmDocumentInfo, "LastSaved"),
    (ozm.OzmDisplayLayer, "Show"),
    (ozm.OzmNode, "LclTranslation"),
    (ozm.OzmNull, "Color"),
    (ozm.OzmSkeleton, "Size"),
    (ozm.OzmSceneReference, "ReferenceFilePath"),
], ids=lambda value: value if isinstance(value, str) else value.__name__)
def test_property_attributes_cannot_be_replaced(manager, cls, attribute):
    # Another object's handle in their place would leave the object working
    # on a table that goes with that object.
    obj, other = cls.Create(manager, "Obj"), cls.Create(manager, "Other")
    with pytest.raises(AttributeError, match=f"object attribute '{attribute}' is read-only"):
        setattr(obj, attribute, getattr(other, attribute))
    other.Destroy()
    prop = getattr(obj, attribute)
    assert prop.IsValid() and prop.GetOzmObject() is obj
    obj.Destroy()


def test_class_id_creates_objects_of_the_manager(manager):
    made = ozm.OzmObject.ClassId.Create(manager, "Made", None)
    assert type(made) is ozm.OzmObject and made.GetName() == "Made"
    copy = ozm.OzmObject.ClassId.Create(manager, "Copy", made)
    assert copy.GetName() == "Copy" and copy == made
    assert ozm.OzmObject.ClassId.Create(None, "Orphan", None) is None
    assert ozm.OzmClassId().Create(manager, "Nothing", None) is None
    assert manager.FindClass("OzmCallback").Create(manager, "Abstract", None) is None


def test_subclass_convertor_gives_the_nearest_wrapped_class(manager):
    # Every registered class that can be made comes back as the nearest
    # class of its chain that the module wraps, by any road.
    names = ["OzmObject", "OzmCollection", "OzmCollectionExclusive", "OzmDisplayLayer", "OzmDocument",
             "OzmDocumentInfo", "OzmEmbeddedFileCallback", "OzmLibrary", "OzmProcessor", "OzmProcessorXRefCopy",
             "OzmProcessorXRefCopyUserLibrary", "OzmProcessorShaderDependency", "OzmCameraManipulator"]
    holder = ozm.OzmObject.Create(manager, "Holder")
    for name in names:
        class_id = manager.FindClass(name)
        assert class_id.IsValid(), name
        made = manager.CreateNewObjectFromClassId(class_id, name, holder)
        assert made is not None, name
        expected = nearest_wrapped_class(class_id)
        assert type(made) is expected, name
        assert made.GetClassId().GetName() == name
    # Fresh wrappers from a connection walk are as specific.
    del made
    gc.collect()
    for i in range(holder.GetSrcObjectCount()):
        source = holder.GetSrcObject(i)
        assert type(source) is nearest_wrapped_class(source.GetClassId())


def test_create_new_object_from_class_id(manager):
    container = ozm.OzmObject.Create(manager, "Container")
    source = ozm.OzmObject.Create(manager, "Source")
    source.RootProperty  # a live wrapper does not disturb the copy
    prop = ozm.OzmProperty.Create(source, ozm.OzmDoubleDT, "Value")
    prop.Set(4.0)
    made = manager.CreateNewObjectFromClassId(ozm.OzmObject.ClassId, "Made", container, source)
    assert made.GetName() == "Made" and container.IsConnectedSrcObject(made)
    assert ozm.OzmPropertyDouble1(made.FindProperty("Value")).Get() == 4.0
    assert manager.CreateNewObjectFromClassId(manager.FindClass("NoSuchClass"), "x") is None
    with pytest.raises(TypeError):
        manager.CreateNewObjectFromClassId(None, "x")


# ---- Identity, flags and names ------------------------------------------------


def test_wrappers_are_reused_while_alive(manager):
    container = ozm.OzmObject.Create(manager, "Container")
    member = ozm.OzmObject.Create(container, "Member")
    assert container.GetSrcObject(0) is member
    assert container.FindSrcObject("Member") is member
    assert member.RootProperty is member.RootProperty
    assert member.GetUniqueID() != container.GetUniqueID()


def test_virtual_methods_through_the_class_use_its_implementation(manager):
    document = manager.CreateNewObjectFromClassId(manager.FindClass("OzmDocument"), "Doc")
    assert document.GetClassId().GetName() == "OzmDocument"
    assert ozm.OzmObject.GetClassId(document).GetName() == "OzmObject"
    assert document.GetClassId().Is(ozm.OzmObject.ClassId)
    assert not ozm.OzmObject.Create(manager, "o").GetClassId().Is(document.GetClassId())


def test_flags_take_only_enumeration_members(manager):
    obj = ozm.OzmObject.Create(manager, "Flags")
    obj.SetObjectFlags(ozm.OzmObject.EObjectFlag.eHidden, True)
    assert obj.GetObjectFlags(ozm.OzmObject.EObjectFlag.eHidden)
    assert obj.GetAllObjectFlags() & ozm.OzmObject.eHidden == 16
    with pytest.raises(TypeError, match="argument 1 has unexpected type 'int'"):
        obj.SetObjectFlags(ozm.OzmObject.eHidden, True)
    with pytest.raises(TypeError):
        obj.Clone(ozm.OzmObject.eReferenceClone)
    obj.SetAllObjectFlags(ozm.OzmObject.eSelected)
    assert obj.GetAllObjectFlags() == 8 and obj.GetSelected()
    obj.SetSelected(False)
    assert obj.GetAllObjectFlags() == 0
    obj.SetAllObjectFlags(0xFFFFFFFF)
    assert obj.GetAllObjectFlags() == 0xFFFFFFFF
    with pytest.raises(OverflowError):
        obj.SetAllObjectFlags(-1)


def test_names(manager):
    obj = ozm.OzmObject.Create(manager, "First")
    obj.SetName("Renamed")
    assert obj.GetName() == "Renamed" and obj.GetInitialName() == "First"
    obj.SetInitialName("Initial")
    assert obj.GetInitialName() == "Initial"
    assert obj.GetNameWithoutNameSpacePrefix() == ozm.OzmString(obj.GetName())
    assert type(obj.GetNameOnly()) is ozm.OzmString and type(obj.GetNameSpacePrefix()) is ozm.OzmString
    assert obj.GetTypeName() == ""
    obj.SetName(None)
    assert obj.GetName() == ""


@pytest.mark.parametrize("separator", ["::", "", 7, "\u00e9"], ids=["two-chars", "empty", "int", "non-ascii"])
def test_name_space_separator_is_one_byte(manager, separator):
    obj = ozm.OzmObject.Create(manager, "a:b")
    with pytest.raises(TypeError, match="length 1 expected|unexpected type 'int'"):
        obj.GetNameSpaceArray(separator)


def test_name_space_array_is_a_list_of_str(manager):
    obj = ozm.OzmObject.Create(manager, "a")
    assert obj.GetNameSpaceArray(":") == obj.GetNameSpaceArray(b":")
    assert all(type(part) is str for part in obj.GetNameSpaceArray(":"))


@pytest.mark.parametrize("text, removed, stripped", [
    ("Model::Cube", "Cube", "Cube"),
    ("A::B::C", "C", "B::C"),
    ("Plain", "Plain", "Plain"),
    ("", "", ""),
])
def test_prefixes(text, removed, stripped):
    assert ozm.OzmObject.RemovePrefix(text) == ozm.OzmString(removed)
    assert ozm.OzmObject.StripPrefix(text) == ozm.OzmString(stripped)
    assert ozm.OzmObject.StripPrefix(ozm.OzmString(text)) == ozm.OzmString(stripped)


def test_content_lock_count_stays_at_zero(manager):
    obj = ozm.OzmObject.Create(manager, "Content")
    while obj.ContentIsLocked():
        obj.ContentDecrementLockCount()
    obj.ContentDecrementLockCount()
    assert not obj.ContentIsLocked()
    obj.ContentIncrementLockCount()
    assert obj.ContentIsLocked()


def test_localize_without_a_catalogue(manager):
    obj = ozm.OzmObject.Create(manager, "Local")
    assert obj.Localize("id") == "id"
    assert obj.Localize("id", "Default") == "Default"
    assert obj.Localize(None) is None


# ---- Connections --------------------------------------------------------------


def test_connect_and_disconnect_objects(manager):
    a, b, c = (ozm.OzmObject.Create(manager, name) for name in "abc")
    assert a.ConnectSrcObject(b) and a.ConnectSrcObject(c, ozm.OzmConnection.EType.eReference)
    assert [a.GetSrcObject(i) for i in range(a.GetSrcObjectCount())] == [b, c]
    assert a.IsConnectedSrcObject(c) and c.IsConnectedDstObject(a) and c.GetDstObject() is a
    assert a.FindSrcObject("c") is c and a.FindSrcObject("c", 2) is None and a.FindSrcObject("x") is None
    assert b.ConnectDstObject(c)
    assert c.GetSrcObject() is b and c.GetSrcObjectCount() == 1
    assert a.DisconnectSrcObject(b) and not a.IsConnectedSrcObject(b)
    assert a.GetSrcObjectCount() == 1
    assert a.DisconnectAllSrcObject() and a.GetSrcObjectCount() == 0 and b.GetDstObjectCount() == 1
    assert b.DisconnectAllDstObject() and c.GetSrcObjectCount() == 0
    with pytest.raises(TypeError):
        a.ConnectSrcObject(b, ozm.OzmConnection.eReference)


@pytest.mark.parametrize("owner", ["object", "property"])
def test_connection_queries_with_criteria(manager, owner):
    hub = ozm.OzmObject.Create(manager, "Hub")
    if owner == "property":
        hub = ozm.OzmProperty.Create(hub, ozm.OzmDoubleDT, "Value")
    plain = ozm.OzmObject.Create(manager, "Same")
    collection = ozm.OzmCollection.Create(manager, "Same")
    document = ozm.OzmDocument.Create(manager, "Doc")
    for other in (plain, collection, document):
        assert hub.ConnectSrcObject(other) and hub.ConnectDstObject(other)
    collections = ozm.OzmCriteria.ObjectType(ozm.OzmCollection.ClassId)
    strict = ozm.OzmCriteria.ObjectTypeStrict(ozm.OzmCollection.ClassId)
    for d in ("Src", "Dst"):
        count, get, find = (getattr(hub, name % d) for name in ("Get%sObjectCount", "Get%sObject", "Find%sObject"))
        assert count(collections) == 2 and count(strict) == 1 and count(ozm.OzmCriteria.IsProperty()) == 0
        assert get(collections) is collection and get(collections, 1) is document
        assert type(get(collections, 1)) is ozm.OzmDocument
        assert get(strict, 1) is None
        assert find("Same") is plain and find(collections, "Same") is collection
        assert find(collections, "Same", 1) is None and find(strict, "Doc") is None
        with pytest.raises(TypeError, match="arguments did not match any overloaded call"):
            get(None, 0)
    assert hub.DisconnectAllSrcObject(collections) and hub.GetSrcObjectCount() == 1
    assert hub.GetSrcObject() is plain and hub.GetDstObjectCount() == 3
    assert hub.DisconnectAllDstObject(strict) and hub.GetDstObjectCount() == 2
    assert not hub.IsConnectedDstObject(collection) and hub.IsConnectedDstObject(document)


def test_document_of_an_object(manager):
    obj = ozm.OzmObject.Create(manager, "Obj")
    assert obj.GetDocument() is None and obj.GetRootDocument() is None
    outer = ozm.OzmDocument.Create(manager, "Outer")
    inner = ozm.OzmDocument.Create(manager, "Inner")
    outer.AddMember(inner)
    assert inner.GetDocument() is outer and outer.GetRootDocument() is outer
    obj.SetDocument(inner)
    assert obj.GetDocument() is inner and obj.GetRootDocument() is outer
    assert inner.IsMember(obj)
    # An object already in a document stays there.
    other = ozm.OzmDocument.Create(manager, "Other")
    obj.SetDocument(other)
    assert obj.GetDocument() is inner
    ozm.OzmObject.SetDocument(obj, None)
    assert obj.GetDocument() is None and not inner.IsMember(obj)
    assert ozm.OzmObject.SetDocument.__doc__ == "SetDocument(self, OzmDocument)"
    assert ozm.OzmObject.GetDocument.__doc__ == "GetDocument(self) -> OzmDocument"


def test_connection_holds_only_the_type_flags():
    connection = ozm.OzmConnection()
    copy = ozm.OzmConnection(connection)
    assert copy is not connection and isinstance(copy, ozm.OzmConnection)
    assert [name for name in dir(copy) if not name.startswith(("_", "e"))] == ["EType"]
    assert ozm.OzmConnection.eDefault == 6 and ozm.OzmConnection.EType.eLinkType.value == 28


@pytest.mark.parametrize("method", ["ConnectSrcObject", "ConnectDstObject", "DisconnectSrcObject",
                                    "DisconnectDstObject", "IsConnectedSrcObject", "IsConnectedDstObject"])
def test_none_object_is_refused_by_the_sdk(manager, method):
    obj = ozm.OzmObject.Create(manager, "Obj")
    assert getattr(obj, method)(None) is False
    assert obj.GetSrcObjectCount() == obj.GetDstObjectCount() == 0


def test_connect_properties(manager):
    a = ozm.OzmObject.Create(manager, "a")
    b = ozm.OzmObject.Create(manager, "b")
    value = ozm.OzmProperty.Create(b, ozm.OzmDoubleDT, "Value")
    assert a.ConnectSrcProperty(value) and a.IsConnectedSrcProperty(value)
    assert a.GetSrcPropertyCount() == 1 and a.GetSrcProperty() == value
    assert a.FindSrcProperty("Value") == value and not a.FindSrcProperty("Other").IsValid()
    assert value.GetDstObjectCount() == 1 and value.GetDstObject() is a
    assert a.GetSrcObjectCount() == 0  # object methods count objects only
    assert a.DisconnectSrcProperty(value) and a.GetSrcPropertyCount() == 0
    assert a.ConnectDstProperty(value) and value.GetSrcObject() is a
    assert a.GetDstProperty(0) == value and a.FindDstProperty("Value") == value
    assert a.DisconnectDstProperty(value) and not a.IsConnectedDstProperty(value)


@pytest.fixture
def connected(manager):
    """An object with one connection of each kind and one reference clone."""
    obj = ozm.OzmObject.Create(manager, "Indexed")
    other = ozm.OzmObject.Create(manager, "Other")
    obj.ConnectSrcObject(other)
    obj.ConnectDstObject(other)
    prop = ozm.OzmProperty.Create(other, ozm.OzmDoubleDT, "P")
    obj.ConnectSrcProperty(prop)
    obj.ConnectDstProperty(ozm.OzmProperty.Create(other, ozm.OzmDoubleDT, "Q"))
    obj.Clone(ozm.OzmObject.ECloneType.eReferenceClone)
    return obj


INDEXES = pytest.mark.parametrize("index", [-1, 1, 1 << 30], ids=["negative", "count", "large"])



@pytest.mark.parametrize("method", ["GetSrcObject", "GetDstObject"])
@INDEXES
def test_connected_object_outside_the_connections_is_none(connected, method, index):
    assert getattr(connected, method)(0) is not None
    assert getattr(connected, method)(index) is None
    criteria = ozm.OzmCriteria.ObjectType(ozm.OzmObject.ClassId)
    assert getattr(connected, method)(criteria, 0) is not None
    assert getattr(connected, method)(criteria, index) is None


@pytest.mark.parametrize("method", ["GetSrcProperty", "GetDstProperty"])
@INDEXES
def test_connected_property_outside_the_connections_is_invalid(connected, method, index):
    assert getattr(connected, method)(0).IsValid()
    assert not getattr(connected, method)(index).IsValid()


@INDEXES
def test_referencing_object_index_is_checked(connected, index):
    # Neither the SDK's callers nor the SDK bound this index.
    assert connected.GetReferencedBy(0) is not None
    with pytest.raises(IndexError, match="^sequence index out of range$"):
        connected.GetReferencedBy(index)


def test_object_without_connections_has_nothing_at_zero(manager):
    obj = ozm.OzmObject.Create(manager, "Alone")
    assert obj.GetSrcObject() is None and obj.GetDstObject() is None
    assert obj.FindSrcObject("x") is None and obj.FindDstObject(None) is None


# ---- Clones and equality ------------------------------------------------------


def test_deep_clone_copies_content(manager):
    original = ozm.OzmObject.Create(manager, "Original")
    ozm.OzmProperty.Create(original, ozm.OzmDoubleDT, "Value").Set(3.0)
    container = ozm.OzmObject.Create(manager, "Container")
    clone = original.Clone(ozm.OzmObject.ECloneType.eDeepClone, container)
    assert type(clone) is ozm.OzmObject and clone is not original
    assert clone.GetName() == "Original" and clone == original
    assert container.GetSrcObject() is clone
    assert not clone.IsAReferenceTo() and clone.GetReferenceTo() is None


def test_clone_takes_no_clone_set_address(manager):
    original = ozm.OzmObject.Create(manager, "Original")
    assert original.Clone(ozm.OzmObject.ECloneType.eDeepClone, None, ozm.voidptr(0)) is not None
    with pytest.raises(ValueError, match="clone set"):
        original.Clone(ozm.OzmObject.ECloneType.eDeepClone, None, ozm.voidptr(0x1000))


def test_reference_clone_refers_to_its_original(manager):
    original = ozm.OzmObject.Create(manager, "Original")
    clone = original.Clone(ozm.OzmObject.ECloneType.eReferenceClone)
    assert clone.IsAReferenceTo() and clone.GetReferenceTo() is original
    assert original.IsReferencedBy() and original.GetReferencedByCount() == 1
    assert original.GetReferencedBy(0) is clone


def test_equality_compares_class_and_values(manager):
    a = ozm.OzmObject.Create(manager, "a")
    b = ozm.OzmObject.Create(manager, "b")
    assert a == b and not a != b  # names take no part
    pa = ozm.OzmProperty.Create(a, ozm.OzmDoubleDT, "Value")
    pb = ozm.OzmProperty.Create(b, ozm.OzmDoubleDT, "Value")
    assert a == b
    pa.Set(1.0)
    pb.Set(2.0)
    assert a != b and not a == b
    pb.Set(1.0)
    assert a == b
    document = manager.CreateNewObjectFromClassId(manager.FindClass("OzmDocument"), "a")
    assert a != document and document != a
    assert (a == None) is False and (a != None) is True  # noqa: E711
    assert a != "a" and a != ozm.OzmProperty()


def wrapped_object_classes():
    found = (c for c in vars(ozm).values() if isinstance(c, type) and issubclass(c, ozm.OzmObject))
    return sorted(found, key=lambda c: c.__name__)


@pytest.mark.parametrize("cls", wrapped_object_classes(), ids=lambda c: c.__name__)
def test_every_object_class_equals_itself_and_compares_compounds_by_children(manager, cls):
    # Names that differ only in trailing digits: a texture's equality reads its name.
    made = manager.CreateNewObjectFromClassId(cls.ClassId, "made1")
    other = manager.CreateNewObjectFromClassId(cls.ClassId, "made2")
    if cls in (ozm.OzmAnimCurveBase, ozm.OzmAnimEvaluator, ozm.OzmBindingTableBase, ozm.OzmMediaClip):
        assert made is None and other is None  # abstract: no allocate function
        return
    # A shape through a generic result arrives as its geometry base.
    assert type(made) is (ozm.OzmGeometryBase if cls is ozm.OzmShape else cls)
    assert made == made and not made != made
    if cls in (ozm.OzmBlendShape, ozm.OzmBlendShapeChannel):
        assert made != other  # compared by value with shapes only, else by identity
        return
    assert made == other
    if issubclass(cls, ozm.OzmTexture):
        return  # a texture compares its own settings, not every property
    children = []
    for obj in (made, other):
        group = ozm.OzmProperty.Create(obj, ozm.OzmCompoundDT, "Group")
        children.append(ozm.OzmPropertyDouble1(ozm.OzmProperty.Create(group, ozm.OzmDoubleDT, "Child")))
    assert made == made and made == other
    children[1].Set(2.0)
    assert made != other and not made == other and made == made
    children[0].Set(2.0)
    assert made == other


# ---- Destruction --------------------------------------------------------------


def test_destroyed_object_raises_on_use(manager):
    container = ozm.OzmObject.Create(manager, "Container")
    obj = ozm.OzmObject.Create(container, "Obj")
    root = obj.RootProperty
    obj.Destroy()
    assert ozm.isdeleted(obj) and ozm.isdeleted(root)
    with deleted():
        obj.GetName()
    with deleted():
        obj.Destroy()  # never freed twice
    with deleted():
        obj.RootProperty
    with deleted("OzmProperty"):
        root.GetName()
    with deleted():
        container.ConnectSrcObject(obj)
    assert container.GetSrcObjectCount() == 0
    # An object made later, perhaps at the same address, has a wrapper of its own.
    again = ozm.OzmObject.Create(manager, "Again")
    assert again is not obj and again.GetName() == "Again"


def test_objects_destroyed_with_their_owner_raise(manager):
    owner = ozm.OzmObject.Create(manager, "Owner")
    members = [ozm.OzmObject.Create(owner, f"m{i}") for i in range(3)]
    nested = ozm.OzmObject.Create(members[0], "Nested")
    kept = ozm.OzmObject.Create(manager, "Kept")
    kept.ConnectSrcObject(members[1])
    owner.Destroy(True)
    for gone in members + [nested, owner]:
        with deleted():
            gone.GetName()
    assert kept.GetName() == "Kept" and kept.GetSrcObjectCount() == 0


@pytest.mark.parametrize("make", [ozm.OzmManager.Create, ozm.OzmManager], ids=["create", "constructor"])
def test_objects_of_a_destroyed_manager_raise(make):
    m = make()
    objects = [ozm.OzmObject.Create(m, f"o{i}") for i in range(3)]
    objects.append(ozm.OzmObject.Create(objects[0], "member"))
    roots = [obj.RootProperty for obj in objects]
    m.Destroy()
    with deleted("OzmManager"):
        m.GetDataTypeCount()
    for obj, root in zip(objects, roots):
        with deleted():
            obj.GetSrcObjectCount()
        with deleted("OzmProperty"):
            root.IsValid()


def test_objects_destroyed_on_another_thread_raise():
    m = ozm.OzmManager.Create()
    objects = [ozm.OzmObject.Create(m, f"o{i}") for i in range(100)]
    worker = threading.Thread(target=m.Destroy)
    worker.start()
    worker.join(timeout=30)
    assert not worker.is_alive()
    for obj in objects:
        with deleted():
            obj.GetName()


def test_dropping_an_owned_manager_destroys_its_objects():
    m = ozm.OzmManager()
    obj = ozm.OzmObject.Create(m, "Obj")
    del m
    gc.collect()
    with deleted():
        obj.GetName()


def test_two_managers_keep_their_own_objects():
    first, second = ozm.OzmManager.Create(), ozm.OzmManager()
    a = ozm.OzmObject.Create(first, "a")
    b = ozm.OzmObject.Create(second, "b")
    a.ConnectSrcObject(b)
    first.Destroy()
    with deleted():
        a.GetName()
    assert b.GetName() == "b" and b.GetDstObjectCount() == 0
    c = ozm.OzmObject.Create(b, "c")
    assert b.GetSrcObject() is c
    second.Destroy()
    with deleted():
        c.GetName()


# ---- Object arrays ------------------------------------------------------------


def test_object_array_holds_objects_without_owning_them(manager):
    a = ozm.OzmObject.Create(manager, "a")
    b = ozm.OzmObject.Create(manager, "b")
    array = ozm.OzmObjectArray()
    assert array.Add(a) == 0 and array.Add(None) == 1 and array.AddUnique(a) == 0
    assert array.Add(b) == 2
    assert array.GetAt(0) is a and array[1] is None and array.GetLast() is b
    assert array.Find(b) == 2 and array.Find(ozm.OzmObject.Create(manager, "a")) == -1
    copy = ozm.OzmObjectArray(array)
    assert copy.RemoveIt(a) and copy.GetCount() == 2 and array.GetCount() == 3
    with pytest.raises(IndexError):
        array[3]
    with pytest.raises(TypeError):
        array.Add(ozm.OzmProperty())
    assert ozm.OzmObjectArray.Add.__doc__ == "Add(self, OzmObject) -> int"


def _added(array, obj):
    array.Add(obj)
    return array


def _set(array, obj):
    array.Add(None)
    array.SetAt(0, obj)
    return array


def _copied(array, obj):
    array.InsertAt(0, obj)
    return ozm.OzmObjectArray(array)


def _added_array(array, obj):
    source = ozm.OzmObjectArray()
    source.AddUnique(obj)
    array.AddArray(source)
    return array


def _assigned(array, obj):
    source = ozm.OzmObjectArray()
    source.Add(obj)
    ozm.assign(array, source)
    return array


STORES = pytest.mark.parametrize("store", [_added, _set, _copied, _added_array, _assigned],
                                 ids=["Add", "SetAt", "copy", "AddArray", "assign"])


@STORES
def test_object_array_keeps_what_it_holds_readable(manager, store):
    array = store(ozm.OzmObjectArray(), ozm.OzmObject.Create(manager, "only in the array"))
    gc.collect()  # no wrapper of the object is left outside the array
    assert array[0].GetName() == "only in the array"
    assert array.GetFirst() is array.GetAt(0)


@STORES
def test_object_array_element_destroyed_raises_on_read(manager, store):
    obj = ozm.OzmObject.Create(manager, "gone")
    array = store(ozm.OzmObjectArray(), obj)
    obj.Destroy()
    del obj
    gc.collect()
    for read in (lambda: array[0], lambda: array.GetAt(0), array.GetFirst, array.GetLast):
        with deleted():
            read()
    assert array.GetCount() == 1
    with deleted():
        array.RemoveLast()  # the element goes, its object is not read
    assert array.GetCount() == 0
    # A new object at the old address is read as itself.
    assert all(array.Add(ozm.OzmObject.Create(manager, f"n{i}")) == i for i in range(8))
    assert [array[i].GetName() for i in range(8)] == [f"n{i}" for i in range(8)]
