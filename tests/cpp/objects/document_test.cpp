/*
 * Exercises OzmDocument on real objects: membership and what it pulls in, nested documents, the
 * document info, copying, loading and unloading of content, animation stacks, and references
 * between documents. Much of it turns on one rule: an object that joins brings along the objects
 * connected as its sources, unless they already belong to a document. The expected lists fix the
 * order as well as the content, so they also describe how connections are walked. The test body
 * creates its objects through the fixture's manager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hook_new.h"
#include "object_test_classes.h"
#include "objects/class_registry.h"
#include "objects/date_time.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/peripheral.h"
#include "objects/status.h"

namespace {
struct DocumentTest : ::testing::Test, ObjectFixture
{
    // Registered with the manager, which destroys it with everything else.
    template <class T>
    T* Make(const char* name)
    {
        // The cast is unchecked and relies on T::ClassId naming the class T itself.
        return static_cast<T*>(mManager->CreateNewObjectFromClassId(T::ClassId, name));
    }
    // Returns the position in the manager's list of documents, or -1 for an object that is not
    // listed, which is how the tests show that something is no document.
    int DocumentIndex(const OzmObject* document) const
    {
        for (int i = 0; i < mManager->GetDocumentCount(); ++i)
            if (mManager->GetDocument(i) == document) return i;
        return -1;
    }
};

TEST_F(DocumentTest, ManagerListsDocumentsByClass)
{
    // The count is compared with its starting value, so documents that exist before the test do
    // not matter.
    const int before = mManager->GetDocumentCount();
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    TestThing* thing = Make<TestThing>("thing");
    ASSERT_TRUE(document && thing);
    EXPECT_EQ(OzmDocument::ClassId.GetParent(), OzmCollection::ClassId);
    EXPECT_EQ(mManager->GetDocumentCount(), before + 1);
    EXPECT_GE(DocumentIndex(document), 0);
    EXPECT_EQ(DocumentIndex(thing), -1);
    // The info belongs to the document alone, not to the manager's lists.
    ASSERT_NE(document->GetDocumentInfo(), nullptr);
    EXPECT_EQ(DocumentIndex(document->GetDocumentInfo()), -1);

    document->Destroy();
    EXPECT_EQ(mManager->GetDocumentCount(), before);
}

TEST_F(DocumentTest, MembersAndTheirSourcesFollowTheDocument)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    OzmDocument* other = OzmDocument::Create(mManager, "other");
    TestThing* member = Make<TestThing>("member");
    TestThing* child = Make<TestThing>("child");
    TestThing* onProperty = Make<TestThing>("onProperty");
    // Two ways to be a source: one object is connected to the member itself, the other to one of
    // its properties. Both must follow when the member joins.
    member->ConnectSrcObject(child);
    member->Size.ConnectSrcObject(onProperty);
    EXPECT_EQ(member->GetDocument(), nullptr);

    EXPECT_TRUE(document->AddMember(member));
    EXPECT_EQ(member->GetDocument(), document);
    EXPECT_EQ(child->GetDocument(), document);
    EXPECT_EQ(onProperty->GetDocument(), document);
    EXPECT_EQ(document->GetMemberCount(), 3);

    // Connected below a member later, an object joins too.
    TestThing* late = Make<TestThing>("late");
    child->ConnectSrcObject(late);
    EXPECT_EQ(late->GetDocument(), document);

    // An object already in a document is a member of a second one but keeps
    // its document.
    EXPECT_TRUE(other->AddMember(child));
    EXPECT_EQ(child->GetDocument(), document);

    // Added a second time it is refused.
    EXPECT_FALSE(document->AddMember(member));
    EXPECT_FALSE(document->ConnectSrcObject(member));
    // Member, child, onProperty and late make four. The refused attempts have left no second
    // connection behind.
    EXPECT_EQ(document->GetMemberCount(TestThing::ClassId), 4);

    // Clearing the document from the object's side ends the membership too, so the two sides
    // cannot disagree.
    member->SetDocument(nullptr);
    EXPECT_EQ(member->GetDocument(), nullptr);
    EXPECT_FALSE(document->IsMember(member));
}

TEST_F(DocumentTest, SourcesOfPropertiesAmongSetValuesFollowInPropertyOrder)
{
    // A member whose values were set before it joins (as a file reader
    // fills them) holds many entries of its own, few with sources.
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    TestThing* member = Make<TestThing>("member");
    std::vector<OzmProperty> properties;
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        OzmProperty property = OzmProperty::Create(member, OzmDoubleDT, name.c_str());
        const double value = i;
        // Gives each property a value of its own, so the walk meets many entries without sources
        // between the few that have one.
        ASSERT_TRUE(property.Set(&value, eOzmDouble));
        properties.push_back(property);
    }
    const double size = 2.0;
    ASSERT_TRUE(member->Size.Set(&size, eOzmDouble));
    TestThing* late = Make<TestThing>("late");
    TestThing* early = Make<TestThing>("early");
    TestThing* onSize = Make<TestThing>("onSize");
    // Connected in the order P6, P1, Size, which is not the order expected below. The result
    // follows the properties instead: the class's Size first, then P1, then P6.
    ASSERT_TRUE(properties[6].ConnectSrcObject(late));
    ASSERT_TRUE(properties[1].ConnectSrcObject(early));
    ASSERT_TRUE(member->Size.ConnectSrcObject(onSize));

    EXPECT_TRUE(document->AddMember(member));
    std::vector<std::string> members;
    for (int i = 0; i < document->GetMemberCount(); ++i) members.push_back(document->GetMember(i)->GetName());
    EXPECT_EQ(members, (std::vector<std::string>{"member", "onSize", "early", "late"}));
}

// The sources hang on the member's root, or on one of its properties (read
// another way): either way the same objects follow, in the same order.
TEST_F(DocumentTest, OnlyObjectSourcesOfAMemberFollowItInConnectionOrder)
{
    for (bool onRoot : {true, false})
    {
        SCOPED_TRACE(onRoot ? "on the root" : "on a property");
        OzmDocument* document = OzmDocument::Create(mManager, "doc");
        TestThing* member = Make<TestThing>("member");
        TestThing* second = Make<TestThing>("second");
        TestThing* first = Make<TestThing>("first");
        TestThing* grandchild = Make<TestThing>("grandchild");
        TestThing* owner = Make<TestThing>("owner");
        // Both runs share the code below; only the property that carries the connections differs.
        OzmProperty& on = onRoot ? member->RootProperty : member->Size;
        // A property of another object is a source, but not one that brings
        // its object along.
        ASSERT_TRUE(on.ConnectSrcProperty(owner->Size));
        // Object and property sources alternate, and "first" is connected before "second" though
        // it was created after it. The result can therefore come only from connection order, with
        // the property sources skipped.
        ASSERT_TRUE(on.ConnectSrcObject(first));
        ASSERT_TRUE(on.ConnectSrcProperty(owner->RootProperty.Find("Url")));
        ASSERT_TRUE(on.ConnectSrcObject(second));
        ASSERT_TRUE(first->ConnectSrcObject(grandchild));
        // A cycle back to the member ends where it started.
        ASSERT_TRUE(grandchild->ConnectSrcObject(member));

        EXPECT_TRUE(document->AddMember(member));
        // Two of the owner's properties are sources of the member, but the owner itself stays
        // outside.
        EXPECT_EQ(owner->GetDocument(), nullptr);
        std::vector<const char*> members;
        for (int i = 0; i < document->GetMemberCount(); ++i) members.push_back(document->GetMember(i)->GetName());
        // Asserted before the indexing below, so a short list stops the test instead of being read
        // past its end.
        ASSERT_EQ(members.size(), 4u);
        // Each source joins before its own sources are visited.
        EXPECT_STREQ(members[0], "member");
        EXPECT_STREQ(members[1], "first");
        EXPECT_STREQ(members[2], "grandchild");
        EXPECT_STREQ(members[3], "second");
    }
}

TEST_F(DocumentTest, SourcesJoinUnlessAlreadyInADocument)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    OzmDocument* other = OzmDocument::Create(mManager, "other");
    TestThing* member = Make<TestThing>("member");
    TestThing* elsewhere = Make<TestThing>("elsewhere");
    TestThing* already = Make<TestThing>("already");
    TestThing* onDocumentProperty = Make<TestThing>("onDocumentProperty");
    TestThing* onMemberProperty = Make<TestThing>("onMemberProperty");
    ASSERT_TRUE(other->AddMember(elsewhere));
    ASSERT_TRUE(document->AddMember(already));
    // A connection to a property of the document is not membership.
    OzmProperty link = OzmProperty::Create(document, OzmDoubleDT, "Link");
    // Connects to a property that the test added to the document, so the object is attached to the
    // document without being a member when the member joins.
    ASSERT_TRUE(link.ConnectSrcObject(onDocumentProperty));
    ASSERT_EQ(onDocumentProperty->GetDocument(), nullptr);
    ASSERT_TRUE(other->AddMember(onMemberProperty));
    for (TestThing* source : {elsewhere, already, onDocumentProperty}) ASSERT_TRUE(member->ConnectSrcObject(source));
    ASSERT_TRUE(member->Size.ConnectSrcObject(onMemberProperty));

    EXPECT_TRUE(document->AddMember(member));
    EXPECT_EQ(elsewhere->GetDocument(), other);
    EXPECT_EQ(already->GetDocument(), document);
    EXPECT_EQ(onDocumentProperty->GetDocument(), document);
    EXPECT_EQ(onMemberProperty->GetDocument(), other);
    std::vector<std::string> members;
    for (int i = 0; i < document->GetMemberCount(); ++i) members.push_back(document->GetMember(i)->GetName());
    // "already" keeps its first place and is not listed twice. The two objects that belong to the
    // other document stay out, whether they hang on the member or on its property.
    EXPECT_EQ(members, (std::vector<std::string>{"already", "member", "onDocumentProperty"}));
}

TEST_F(DocumentTest, PeripheralComesFromTheDocument)
{
    OzmNullPeripheral peripheral;
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    TestThing* member = Make<TestThing>("member");
    document->AddMember(member);
    // The member joins before a peripheral is set, so the one it returns later cannot have been
    // fixed at the time of joining.
    EXPECT_EQ(member->GetPeripheral(), nullptr);
    document->SetPeripheral(&peripheral);
    EXPECT_EQ(document->GetPeripheral(), &peripheral);
    EXPECT_EQ(member->GetPeripheral(), &peripheral);
}

TEST_F(DocumentTest, RootMembersAreMembersToo)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    TestThing* top = Make<TestThing>("top");
    TestSubThing* sub = Make<TestSubThing>("sub");
    TestThing* inner = Make<TestThing>("inner");
    EXPECT_TRUE(document->AddRootMember(top));
    EXPECT_TRUE(document->AddRootMember(sub));
    document->AddMember(inner);

    EXPECT_TRUE(document->IsMember(top));
    EXPECT_TRUE(document->IsRootMember(top));
    EXPECT_FALSE(document->IsRootMember(inner));
    // Root members count among the members: two roots and one plain member make three.
    EXPECT_EQ(document->GetMemberCount(), 3);
    EXPECT_EQ(document->GetRootMemberCount(), 2);
    EXPECT_EQ(document->GetRootMemberCount(TestSubThing::ClassId), 1);
    // Root members are indexed from 0 in the order they were added.
    EXPECT_EQ(document->GetRootMember(1), sub);
    EXPECT_EQ(document->GetRootMember(TestSubThing::ClassId), sub);
    // An index past the end gives null.
    EXPECT_EQ(document->GetRootMember(5), nullptr);
    // Searching by the base class also finds an object of a derived one, while "inner" is not
    // found because it is no root member.
    EXPECT_EQ(document->FindRootMember(TestThing::ClassId, "sub"), sub);
    EXPECT_EQ(document->FindRootMember(TestThing::ClassId, "inner"), nullptr);

    // One call ends both kinds of membership, so no object is left as a root member without being
    // a member.
    EXPECT_TRUE(document->RootRootRemoveMember(top));
    EXPECT_FALSE(document->IsMember(top));
    EXPECT_FALSE(document->IsRootMember(top));
    EXPECT_EQ(document->GetRootMemberCount(), 1);
}

TEST_F(DocumentTest, NestedDocumentsKnowTheirPath)
{
    OzmDocument* root = OzmDocument::Create(mManager, "root");
    OzmDocument* middle = OzmDocument::Create(mManager, "middle");
    OzmDocument* leaf = OzmDocument::Create(mManager, "leaf");
    // Builds root, middle and leaf as a chain, each a member of the one before it.
    root->AddMember(middle);
    middle->AddMember(leaf);

    EXPECT_TRUE(root->IsARootDocument());
    EXPECT_EQ(root->GetRootDocument(), root);
    EXPECT_EQ(leaf->GetRootDocument(), root);
    EXPECT_FALSE(leaf->IsARootDocument());
    EXPECT_EQ(leaf->GetDocument(), middle);
    EXPECT_STREQ(root->GetPathToRootDocument().Buffer(), "root");
    EXPECT_STREQ(leaf->GetPathToRootDocument().Buffer(), "root::middle::leaf");

    OzmArray<OzmDocument*> path;
    path.Add(leaf);
    // With false the path is appended to what the array holds, so leaf stays at index 0. The call
    // further down, without the argument, starts from an empty array. Either way the outermost
    // document comes first and the document asked comes last.
    middle->GetDocumentPathToRootDocument(path, false);
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path.GetAt(1), root);
    EXPECT_EQ(path.GetAt(2), middle);
    leaf->GetDocumentPathToRootDocument(path);
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path.GetAt(0), root);
    EXPECT_EQ(path.GetAt(2), leaf);

    // Documents do not hand their document on to their members.
    TestThing* thing = Make<TestThing>("thing");
    EXPECT_EQ(thing->GetRootDocument(), nullptr);
    leaf->AddMember(thing);
    EXPECT_EQ(thing->GetDocument(), leaf);
    EXPECT_EQ(thing->GetRootDocument(), root);

    // Documents that contain each other end the walk instead of recursing.
    leaf->ConnectDstObject(root, OzmConnection::eNone);
    // Closes the loop: root now belongs to leaf, leaf to middle and middle to root. Walking up
    // from root passes leaf and middle and ends on meeting root again, which gives the path
    // "middle::leaf::root".
    root->ConnectDstObject(leaf, OzmConnection::eNone);
    EXPECT_EQ(root->GetDocument(), leaf);
    EXPECT_STREQ(root->GetPathToRootDocument().Buffer(), "middle::leaf::root");
    // A loop has no outermost document, so the test asks only that the walk ends with some
    // document.
    EXPECT_NE(thing->GetRootDocument(), nullptr);
    OzmArray<OzmObject*> found;
    EXPECT_EQ(root->GetReferencedDocuments(found), 0);
}

TEST_F(DocumentTest, DocumentInfoIsOwnedReplacedAndCleared)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    OzmDocumentInfo* info = document->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "");

    OzmDocumentInfo* replacement = OzmDocumentInfo::Create(mManager, "replacement");
    document->SetDocumentInfo(replacement);
    EXPECT_EQ(document->GetDocumentInfo(), replacement);
    // Setting the info the document already holds has to leave it in place.
    document->SetDocumentInfo(replacement);
    EXPECT_EQ(document->GetDocumentInfo(), replacement);

    TestThing* member = Make<TestThing>("member");
    document->AddMember(member);
    // Clearing ends the memberships and also drops the info, so code that runs after Clear must
    // expect a null info.
    document->Clear();
    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
    EXPECT_EQ(document->GetMemberCount(), 0);
    // Null is accepted even when there is nothing to replace.
    document->SetDocumentInfo(nullptr);
    EXPECT_EQ(document->GetDocumentInfo(), nullptr);
}

TEST_F(DocumentTest, DocumentInfoHasOneHolderAndIsForgottenWhenDestroyed)
{
    OzmDocument* first = OzmDocument::Create(mManager, "first");
    OzmDocument* second = OzmDocument::Create(mManager, "second");
    OzmDocumentInfo* info = first->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    // Taken by another document, the info moves: the first holds none.
    second->SetDocumentInfo(info);
    EXPECT_EQ(second->GetDocumentInfo(), info);
    EXPECT_EQ(first->GetDocumentInfo(), nullptr);
    // The first document goes while the second holds its former info. The info has to survive
    // this, since it is used again just below.
    first->Destroy();

    // Destroyed by itself, it is forgotten; the document goes without a
    // second destroy (the sanitizer run checks that).
    info->Destroy();
    EXPECT_EQ(second->GetDocumentInfo(), nullptr);
    // After the loss of its info the document can take a new one, which Clear then removes.
    OzmDocumentInfo* other = OzmDocumentInfo::Create(mManager, "other");
    second->SetDocumentInfo(other);
    second->Clear();
    EXPECT_EQ(second->GetDocumentInfo(), nullptr);
    second->Destroy();
}

TEST_F(DocumentTest, DocumentInfoPropertiesAndClear)
{
    OzmDocumentInfo* info = OzmDocumentInfo::Create(mManager, "info");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetClassId().GetOzmFileTypeName(), "SceneInfo");
    struct Expected
    {
        const char* mPath;
        bool mNotSavable;
    };
    // clang-format off
    const Expected properties[] = {
        {"DocumentUrl", false},          {"SrcDocumentUrl", false},         {"Original", false},
        {"Original|ApplicationVendor", false}, {"Original|ApplicationName", false},
        {"Original|ApplicationVersion", false}, {"Original|DateTime_GMT", false}, {"Original|FileName", false},
        {"LastSaved", false},            {"LastSaved|ApplicationVendor", false},
        {"LastSaved|ApplicationName", false}, {"LastSaved|ApplicationVersion", false},
        {"LastSaved|DateTime_GMT", false}, {"DocumentEmbeddedUrl", true}, {"SceneThumbnail", true},
    };
    // clang-format on
    for (const Expected& expected : properties)
    {
        SCOPED_TRACE(expected.mPath);
        // The path is split at each bar, so the compound is found first and the child is looked up
        // inside it.
        OzmProperty property = info->FindPropertyHierarchical(expected.mPath);
        ASSERT_TRUE(property.IsValid());
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic));
        EXPECT_EQ(property.GetFlag(OzmPropertyFlags::eNotSavable), expected.mNotSavable);
    }
    // The two compounds are not alike: Original has a FileName, LastSaved has none.
    EXPECT_FALSE(info->FindPropertyHierarchical("LastSaved|FileName").IsValid());

    OzmString url("file:///scene.ozm");
    OzmString vendor("vendor");
    OzmDateTime when(1, 2, 2024, 3, 4, 5);
    info->DocumentUrl.Set(&url, eOzmString);
    info->SrcDocumentUrl.Set(&url, eOzmString);
    info->DocumentEmbeddedUrl.Set(&url, eOzmString);
    info->Original_ApplicationVendor.Set(&vendor, eOzmString);
    info->LastSaved_DateTime_GMT.Set(&when, eOzmDateTime);
    // Proves that the date was stored. Without this, the check for a default date after Clear
    // would pass even if Set had done nothing.
    ASSERT_EQ(info->LastSaved_DateTime_GMT.Get(), when);
    info->mTitle = "title";
    info->mComment = "comment";
    TestThing* picture = Make<TestThing>("picture");
    info->SceneThumbnail.ConnectSrcObject(picture);

    // Clear resets the texts, the date and the thumbnail connection but keeps DocumentUrl and
    // SrcDocumentUrl, so an info still knows its document afterwards. The embedded URL is emptied.
    info->Clear();
    EXPECT_STREQ(info->mTitle.Buffer(), "");
    EXPECT_STREQ(info->mComment.Buffer(), "");
    EXPECT_STREQ(info->DocumentUrl.Get().Buffer(), "file:///scene.ozm");
    EXPECT_STREQ(info->SrcDocumentUrl.Get().Buffer(), "file:///scene.ozm");
    EXPECT_STREQ(info->DocumentEmbeddedUrl.Get().Buffer(), "");
    EXPECT_STREQ(info->Original_ApplicationVendor.Get().Buffer(), "");
    EXPECT_EQ(info->LastSaved_DateTime_GMT.Get(), OzmDateTime());
    EXPECT_EQ(info->SceneThumbnail.GetSrcObjectCount(), 0);
}

TEST_F(DocumentTest, CopyingADocumentCopiesItsInfoAndSettings)
{
    OzmNullPeripheral peripheral;
    OzmDocument* source = OzmDocument::Create(mManager, "source");
    OzmDocument* copy = OzmDocument::Create(mManager, "copy");
    source->SetPeripheral(&peripheral);
    OzmString stack("Take 001");
    source->ActiveAnimStackName.Set(&stack, eOzmString);
    source->GetDocumentInfo()->mAuthor = "author";
    // Set on the target only. It must be gone after the copy, which shows that the info is
    // overwritten as a whole and not merged.
    copy->GetDocumentInfo()->mTitle = "stale";

    copy->CopyFrom(*source);
    EXPECT_STREQ(copy->GetName(), "source");
    EXPECT_EQ(copy->GetPeripheral(), &peripheral);
    EXPECT_STREQ(copy->ActiveAnimStackName.Get().Buffer(), "Take 001");
    // An info has one holder, so copying fills the target's own object and must not share or move
    // the source's.
    ASSERT_NE(copy->GetDocumentInfo(), source->GetDocumentInfo());
    EXPECT_STREQ(copy->GetDocumentInfo()->mAuthor.Buffer(), "author");
    EXPECT_STREQ(copy->GetDocumentInfo()->mTitle.Buffer(), "");

    // A document made from another starts with its own copy of the info and
    // without a peripheral.
    OzmObject* clone = source->Clone(OzmObject::eDeepClone);
    ASSERT_NE(clone, nullptr);
    OzmDocument* cloned = static_cast<OzmDocument*>(clone);
    ASSERT_NE(cloned->GetDocumentInfo(), nullptr);
    // A clone gets an info object of its own, filled with the source's values.
    EXPECT_NE(cloned->GetDocumentInfo(), source->GetDocumentInfo());
    EXPECT_STREQ(cloned->GetDocumentInfo()->mAuthor.Buffer(), "author");

    // Without an info of its own a document stays without one.
    copy->Clear();
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetDocumentInfo(), nullptr);
}

// Keeps the content of every object but those named "stuck".
class StoringPeripheral : public OzmNullPeripheral
{
public:
    // Stores nothing: the returned value alone decides whether the object counts as handled or as
    // failed, which is enough to produce both outcomes.
    bool UnloadContentOf(OzmObject* object) override { return std::strcmp(object->GetName(), "stuck") != 0; }
    bool LoadContentOf(OzmObject* object) override { return std::strcmp(object->GetName(), "stuck") != 0; }
};

TEST_F(DocumentTest, ContentNeedsMembersAndAPeripheral)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    // Starts with an error on purpose. Without members there is nothing to do, and the unchanged
    // code shows that the call left the status alone.
    OzmStatus status(OzmStatus::eInvalidParameter);
    EXPECT_EQ(document->LoadContent(&status), 0);
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);

    TestThing* first = Make<TestThing>("first");
    TestThing* stuck = Make<TestThing>("stuck");
    TestThing* last = Make<TestThing>("last");
    for (OzmObject* member :
         {static_cast<OzmObject*>(first), static_cast<OzmObject*>(stuck), static_cast<OzmObject*>(last)})
        document->AddMember(member);
    // With members but no peripheral the call fails and says so in the status. The status is
    // optional, as the call without one shows.
    EXPECT_EQ(document->UnloadContent(&status), 0);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "There is no Off-load peripheral associated to the Document");
    EXPECT_EQ(document->LoadContent(), 0);

    // A failing member is reported and the others are still handled.
    StoringPeripheral peripheral;
    document->SetPeripheral(&peripheral);
    // Two of the three succeed. "last" comes after "stuck" among the members, so its success shows
    // that a failure does not end the loop.
    EXPECT_EQ(document->UnloadContent(&status), 2);
    EXPECT_STREQ(status.GetErrorString(), "Failed to off-load one or more objects");
    EXPECT_FALSE(first->ContentIsLoaded());
    EXPECT_FALSE(last->ContentIsLoaded());
    EXPECT_TRUE(stuck->ContentIsLoaded());

    // Content that is loaded already neither counts nor fails.
    EXPECT_EQ(document->LoadContent(&status), 2);
    EXPECT_FALSE(status.Error());
    // "stuck" was never unloaded, so loading passes over it without asking the peripheral, which
    // would refuse it. That is why two are counted and no error is reported.
    EXPECT_TRUE(first->ContentIsLoaded());
    EXPECT_EQ(document->LoadContent(&status), 0);
    EXPECT_FALSE(status.Error());
}

TEST_F(DocumentTest, AnimationStacksAreCreatedWithABaseLayerAndNamedOnce)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    OzmStatus status;
    ASSERT_TRUE(document->CreateAnimStack("Take 001", &status)) << status.GetErrorString();
    EXPECT_TRUE(document->HasAnimStack("Take 001"));
    // Stack names are unique within a document: the second request is refused, and the message
    // ends with the name in question.
    EXPECT_FALSE(document->CreateAnimStack("Take 001", &status));
    EXPECT_STREQ(status.GetErrorString(), "An AnimStack with this name already exists: Take 001");

    OzmArray<OzmString*> names;
    // Allocated with OzmHookNew to match the OzmHookDelete used for such strings below. The fill
    // drops this old entry, which leaves one name in the array and not two.
    names.Add(OzmHookNew<OzmString>("stale"));
    document->FillAnimStackNameArray(names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(*names.GetAt(0), OzmString("Take 001"));
    // The strings belong to the caller after the call and have to be released one by one with
    // OzmHookDelete.
    for (int i = 0; i < names.GetCount(); ++i) OzmHookDelete(names.GetAt(i));
    EXPECT_TRUE(document->RemoveAnimStack("Take 001"));
    EXPECT_FALSE(document->HasAnimStack("Take 001"));
}

TEST_F(DocumentTest, ReferencesAcrossDocumentsAreCollectedOnce)
{
    OzmDocument* library = OzmDocument::Create(mManager, "library");
    OzmDocument* scene = OzmDocument::Create(mManager, "scene");
    OzmDocument* part = OzmDocument::Create(mManager, "part");
    TestThing* original = Make<TestThing>("original");
    library->AddMember(original);
    // Added before the first clone, so the nested document comes ahead of it among the scene's
    // members; the order checked at the end depends on this.
    scene->AddMember(part);
    OzmObject* first = original->Clone(OzmObject::eReferenceClone);
    OzmObject* second = original->Clone(OzmObject::eReferenceClone);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetReferenceTo(), original);
    scene->AddMember(first);
    part->AddMember(second);

    OzmArray<OzmObject*> found;
    // A leftover entry, to show that the result replaces what the array held: library is found at
    // index 0 and not behind scene.
    found.Add(scene);
    EXPECT_EQ(scene->GetReferencedDocuments(found), 1);
    EXPECT_EQ(found.GetAt(0), library);
    // Both clones refer to the same original, one in the scene and one in the nested part, but it
    // is listed once.
    EXPECT_EQ(scene->GetReferencedObjects(library, found), 1);
    EXPECT_EQ(found.GetAt(0), original);
    // A null document yields no objects and is not taken to mean every document.
    EXPECT_EQ(scene->GetReferencedObjects(nullptr, found), 0);

    // Seen from the library, the nested part counts as a referencing document of its own, beside
    // the scene that contains it.
    EXPECT_EQ(library->GetReferencingDocuments(found), 2);
    EXPECT_EQ(found.GetAt(0), scene);
    EXPECT_EQ(found.GetAt(1), part);
    // Member documents are searched where they stand among the members.
    EXPECT_EQ(library->GetReferencingObjects(scene, found), 2);
    // The part stands before the first clone among the scene's members, so the clone inside it is
    // reported first.
    EXPECT_EQ(found.GetAt(0), second);
    EXPECT_EQ(found.GetAt(1), first);
    EXPECT_EQ(library->GetReferencingObjects(nullptr, found), 0);
}
}  // namespace
