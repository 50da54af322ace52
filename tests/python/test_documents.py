import gc

import pytest

import ozm
from ozm import (OzmCriteria, OzmDocument, OzmDocumentArray, OzmDocumentInfo, OzmObject, OzmObjectArray,
                 OzmStatus, OzmString, OzmStringArray)


@pytest.fixture
def document(manager):
    return OzmDocument.Create(manager, "Doc")


def test_root_members(manager, document):
    obj = OzmObject.Create(manager, "a")
    member = OzmObject.Create(manager, "member only")
    assert document.AddMember(member)
    assert document.AddRootMember(obj) is None
    assert document.IsRootMember(obj) and document.IsMember(obj)
    assert not document.IsRootMember(member) and not document.IsRootMember(None)
    assert document.GetMemberCount() == 2 and document.GetRootMemberCount() == 1
    assert document.GetRootMember() is obj and document.GetRootMember(0) is obj
    assert document.FindRootMember(OzmObject.ClassId, "a") is obj
    assert document.FindRootMember(OzmObject.ClassId, "member only") is None
    assert document.RootRootRemoveMember(obj) is None
    assert not document.IsRootMember(obj) and not document.IsMember(obj)
    assert document.GetRootMemberCount() == 0 and document.GetMemberCount() == 1


def test_root_members_by_class(manager, document):
    inner = OzmDocument.Create(manager, "inner")
    plain = OzmObject.Create(manager, "plain")
    for obj in (plain, inner):
        document.AddRootMember(obj)
    assert document.GetRootMemberCount(OzmDocument.ClassId) == 1
    assert document.GetRootMember(OzmDocument.ClassId, 0) is inner
    strict = OzmCriteria.ObjectTypeStrict(OzmObject.ClassId)
    assert document.GetRootMemberCount(strict) == 1
    assert document.GetRootMember(strict) is plain
    assert document.FindRootMember(OzmDocument.ClassId, "inner") is inner


@pytest.mark.parametrize("args", [(1,), (-1,), (OzmDocument.ClassId, 0), (OzmCriteria.IsProperty(), 0)],
                         ids=["past end", "negative", "no member of the class", "no member matches"])
def test_root_member_outside_the_roots_is_none(manager, document, args):
    document.AddRootMember(OzmObject.Create(manager, "a"))
    assert document.GetRootMember(*args) is None


def test_roots_and_stack_name_attributes(manager, document):
    assert type(document.Roots) is ozm.OzmPropertyOzmReference
    assert document.Roots is document.Roots
    assert document.Roots.GetName() == "SourceObject"
    assert type(document.ActiveAnimStackName) is ozm.OzmPropertyString
    assert document.ActiveAnimStackName.Set(OzmString("Take 1"))
    assert document.ActiveAnimStackName.Get() == "Take 1"


def test_nesting(manager, document):
    inner = OzmDocument.Create(document, "inner")
    innermost = OzmDocument.Create(inner, "innermost")
    assert document.IsARootDocument() and not inner.IsARootDocument()
    assert document.GetPathToRootDocument() == "Doc"
    assert innermost.GetPathToRootDocument() == "Doc::inner::innermost"
    path = OzmDocumentArray()
    path.Add(inner)
    innermost.GetDocumentPathToRootDocument(path)
    assert [path[i] for i in range(path.GetCount())] == [document, inner, innermost]
    assert all(type(path[i]) is OzmDocument for i in range(path.GetCount()))


def test_reference_queries_empty_their_arrays(manager, document):
    other = OzmDocument.Create(manager, "other")
    documents = OzmDocumentArray()
    documents.Add(other)
    objects = OzmObjectArray()
    objects.Add(other)
    assert document.GetReferencedDocuments(documents) == 0 and documents.GetCount() == 0
    documents.Add(other)
    assert document.GetReferencingDocuments(documents) == 0 and documents.GetCount() == 0
    for query in (document.GetReferencedObjects, document.GetReferencingObjects):
        objects.Add(other)
        assert query(other, objects) == 0 and objects.GetCount() == 0
        objects.Add(other)
        assert query(None, objects) == 0 and objects.GetCount() == 0


def test_anim_stack_names_release_the_strings_held(document):
    names = OzmStringArray()
    kept = OzmString("kept by Python")
    names.Add(kept)
    names.Add("made from a str")
    document.FillAnimStackNameArray(names)
    assert names.GetCount() == 0
    assert kept == "kept by Python"
    assert not document.RemoveAnimStack("none")


def test_content_without_members_or_peripheral(manager, document):
    status = OzmStatus(OzmStatus.EStatusCode.eFailure)
    assert document.LoadContent() == 0 and document.UnloadContent(status) == 0
    # Nothing to do: the status is left alone.
    assert status.GetCode() == OzmStatus.EStatusCode.eFailure
    document.AddMember(OzmObject.Create(manager, "a"))
    for call in (document.LoadContent, document.UnloadContent):
        status = OzmStatus()
        assert call(status) == 0
        assert status.GetCode() == OzmStatus.EStatusCode.eFailure
        assert status.GetErrorString() == "There is no Off-load peripheral associated to the Document"


# ---- Document information ----------------------------------------------------

def test_new_documents_have_information(document):
    info = document.GetDocumentInfo()
    assert type(info) is OzmDocumentInfo
    assert document.GetDocumentInfo() is info


@pytest.mark.parametrize("attribute, kind, name", [
    ("Url", ozm.OzmPropertyString, "DocumentUrl"),
    ("EmbeddedUrl", ozm.OzmPropertyString, "DocumentEmbeddedUrl"),
    ("LastSavedUrl", ozm.OzmPropertyString, "SrcDocumentUrl"),
    ("Original_ApplicationVendor", ozm.OzmPropertyString, "Original|ApplicationVendor"),
    ("Original_FileName", ozm.OzmPropertyString, "Original|FileName"),
    ("Original_DateTime_GMT", ozm.OzmPropertyDateTime, "Original|DateTime_GMT"),
    ("LastSaved", ozm.OzmProperty, "LastSaved"),
    ("LastSaved_ApplicationVersion", ozm.OzmPropertyString, "LastSaved|ApplicationVersion"),
    ("LastSaved_DateTime_GMT", ozm.OzmPropertyDateTime, "LastSaved|DateTime_GMT"),
])
def test_information_properties(document, attribute, kind, name):
    prop = getattr(document.GetDocumentInfo(), attribute)
    assert type(prop) is kind
    assert prop.GetHierarchicalName() == name


def test_information_texts_and_clear(document):
    info = document.GetDocumentInfo()
    texts = ["mTitle", "mSubject", "mAuthor", "mKeywords", "mRevision", "mComment"]
    for text in texts:
        setattr(info, text, text.upper())
    info.mTitle = OzmString("given as OzmString")
    assert info.mTitle == "given as OzmString" and info.mComment == "MCOMMENT"
    assert info.Original_ApplicationName.Set(OzmString("app"))
    info.Clear()
    assert all(getattr(info, text) == "" for text in texts)
    assert info.Original_ApplicationName.Get() == ""


def test_setting_the_current_information_keeps_it(document):
    info = document.GetDocumentInfo()
    info.mAuthor = "someone"
    document.SetDocumentInfo(info)
    assert document.GetDocumentInfo() is info
    assert info.mAuthor == "someone" and info.GetName() == ""


def test_setting_other_information_destroys_the_previous(manager, document):
    previous = document.GetDocumentInfo()
    info = OzmDocumentInfo.Create(manager, "info")
    document.SetDocumentInfo(info)
    assert document.GetDocumentInfo() is info
    with pytest.raises(RuntimeError, match="has been deleted"):
        previous.GetName()
    document.SetDocumentInfo(None)
    assert document.GetDocumentInfo() is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        info.GetName()


def test_clear_destroys_the_information(manager, document):
    info = document.GetDocumentInfo()
    document.AddMember(OzmObject.Create(manager, "a"))
    document.Clear()
    assert document.GetDocumentInfo() is None and document.GetMemberCount() == 0
    with pytest.raises(RuntimeError, match="has been deleted"):
        info.GetName()


@pytest.mark.parametrize("end", ["Destroy", "Clear", "SetDocumentInfo"])
def test_destroyed_information_is_forgotten(manager, document, end):
    info = document.GetDocumentInfo()
    info.Destroy()
    assert document.GetDocumentInfo() is None
    if end == "Destroy":
        document.Destroy()
    elif end == "Clear":
        document.Clear()
    else:
        document.SetDocumentInfo(OzmDocumentInfo.Create(manager, "next"))
        assert document.GetDocumentInfo().GetName() == "next"
    with pytest.raises(RuntimeError, match="has been deleted"):
        info.GetName()


def test_information_taken_by_another_document_moves(manager, document):
    info = document.GetDocumentInfo()
    other = OzmDocument.Create(manager, "other")
    replaced = other.GetDocumentInfo()
    other.SetDocumentInfo(info)
    assert other.GetDocumentInfo() is info and document.GetDocumentInfo() is None
    with pytest.raises(RuntimeError, match="has been deleted"):
        replaced.GetName()
    document.Destroy()
    assert info.GetName() == ""
    other.Destroy()
    with pytest.raises(RuntimeError, match="has been deleted"):
        info.GetName()


@pytest.mark.parametrize("cls", [OzmDocument, OzmDocumentInfo])
def test_object_classes_cannot_be_instantiated(cls):
    with pytest.raises(TypeError, match="cannot be instantiated or sub-classed"):
        cls()


def test_clone_refuses_a_clone_set(document):
    with pytest.raises(ValueError, match="a clone set cannot be given from Python"):
        document.Clone(OzmObject.ECloneType.eDeepClone, None, 1)
    clone = document.Clone()
    assert type(clone) is OzmDocument and clone is not document and clone.GetName() == "Doc"


@pytest.mark.parametrize("asker, query, argument, array_class", [
    ("holder", "GetReferencingObjects", "user", OzmObjectArray),
    ("user", "GetReferencedObjects", "holder", OzmObjectArray),
    ("holder", "GetReferencingDocuments", None, OzmDocumentArray),
    ("user", "GetReferencedDocuments", None, OzmDocumentArray),
    ("user", "GetDocumentPathToRootDocument", None, OzmDocumentArray),
], ids=["ReferencingObjects", "ReferencedObjects", "ReferencingDocuments", "ReferencedDocuments",
      "PathToRootDocument"])
def test_filled_arrays_keep_their_elements_readable_and_safe(manager, asker, query, argument, array_class):
    documents = {"holder": OzmDocument.Create(manager, "holder")}
    documents["user"] = OzmDocument.Create(documents["holder"], "user")
    OzmObject.Create(documents["holder"], "original").Clone(OzmObject.ECloneType.eReferenceClone, documents["user"])
    array = array_class()
    args = (documents[argument], array) if argument else (array,)
    getattr(documents[asker], query)(*args)
    names = [array[i].GetName() for i in range(array.GetCount())]
    assert names
    del documents
    gc.collect()  # the array holds the only wrappers of what it lists
    assert [array[i].GetName() for i in range(array.GetCount())] == names
    array[0].Destroy()
    gc.collect()
    with pytest.raises(RuntimeError, match="has been deleted"):
        array[0]
