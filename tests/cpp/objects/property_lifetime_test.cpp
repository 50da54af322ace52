// Property handles kept after their table went: whatever way a handle was
// got, once its object, the object's scene, its IO settings or its manager
// is destroyed, every operation answers as it does for a default-made handle
// and touches nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/io_settings.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// Objects of a manager that stays: arguments for the operations under test.
struct Live
{
    // The scene, node, stack and layer are all created under the one manager, which is why the
    // destructor has a single call to make.
    Live()
    {
        mManager = OzmManager::Create();
        mScene = OzmScene::Create(mManager, "live");
        mNode = OzmNode::Create(mScene, "live node");
        mStack = OzmAnimStack::Create(mScene, "stack");
        mLayer = OzmAnimLayer::Create(mScene, "layer");
        mStack->AddMember(mLayer);
        // Its name, "live", is what the Properties operation searches for later.
        mProperty = OzmProperty::Create(mNode, OzmDoubleDT, "live");
    }
    ~Live() { mManager->Destroy(); }
    // A copy would destroy the same manager a second time.
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;

    // These pointers do not own anything individually; they stay valid until the destructor
    // destroys the manager.
    OzmManager* mManager;
    OzmScene* mScene;
    OzmNode* mNode;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
    OzmProperty mProperty;
};

// The Text overloads turn answers of different types into strings, so one comparison can serve all
// operations and a mismatch prints readably.
std::string Text(bool b)
{
    return b ? "true" : "false";
}
std::string Text(int i)
{
    return std::to_string(i);
}
// Six decimals are written, so an untouched -1 shows up as "-1.000000".
std::string Text(double d)
{
    return std::to_string(d);
}
// Pointers to objects land here and not in the bool overload, because C++ ranks conversion to
// const void* above conversion to bool. Only null or not null is recorded, as addresses would
// differ from run to run.
std::string Text(const void* p)
{
    return p ? "pointer" : "null";
}
// The quotes keep an empty string, written as '', apart from a null pointer, written as no text.
std::string Text(const char* s)
{
    return s ? std::string("'") + s + "'" : "no text";
}
std::string Text(const OzmString& s)
{
    return Text(s.Buffer());
}
// A handle is described by its validity, id and owner, so two handles give the same text when
// these agree, even if they were got in different ways.
std::string Text(const OzmProperty& p)
{
    return "valid " + Text(p.IsValid()) + " id " + Text(p.GetId()) + " owner " + Text(p.GetOzmObject());
}

// Every operation of the handle, each answer written out as text; void
// operations answer "".
struct Operation
{
    // Shown in the failure message to tell which operation gave a different answer.
    const char* mName;
    // Takes the handle by non-const reference because many operations modify it; Live supplies
    // valid partners for calls that need a second property, node or layer.
    std::function<std::string(OzmProperty&, Live&)> mRun;
};

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid across test cases. The lambdas capture nothing: what they work on comes in
// as arguments.
const std::vector<Operation>& Operations()
{
    typedef OzmPropertyFlags F;
    static const std::vector<Operation> operations = {
        // Handle, names, definition.
        {"IsValid", [](OzmProperty& p, Live&) { return Text(p.IsValid()); }},
        {"IsRoot", [](OzmProperty& p, Live&) { return Text(p.IsRoot()); }},
        {"GetTable", [](OzmProperty& p, Live&) { return Text(p.GetTable()); }},
        {"GetId", [](OzmProperty& p, Live&) { return Text(p.GetId()); }},
        {"GetReference", [](OzmProperty& p, Live&) { return Text(p.GetReference().IsValid()); }},
        {"==", [](OzmProperty& p, Live&) { return Text(p == OzmProperty()); }},
        {"<", [](OzmProperty& p, Live&) { return Text(p < OzmProperty()) + Text(OzmProperty() < p); }},
        {"GetName", [](OzmProperty& p, Live&) { return Text(p.GetName()); }},
        {"GetHierarchicalName", [](OzmProperty& p, Live&) { return Text(p.GetHierarchicalName()); }},
        {"GetLabel", [](OzmProperty& p, Live&) { return Text(p.GetLabel(true)) + Text(p.GetLabel(false)); }},
        {"SetLabel", [](OzmProperty& p, Live&) { return p.SetLabel("label"), Text(p.GetLabel(false)); }},
        {"GetPropertyDataType", [](OzmProperty& p, Live&) { return Text(p.GetPropertyDataType().Valid()); }},
        {"GetOzmObject", [](OzmProperty& p, Live&) { return Text(p.GetOzmObject()); }},
        {"SetUserTag", [](OzmProperty& p, Live&) { return p.SetUserTag(5), Text(p.GetUserTag()); }},
        {"SetUserDataPtr",
         [](OzmProperty& p, Live& live) { return p.SetUserDataPtr(&live), Text(p.GetUserDataPtr()); }},
        // Enumeration texts and limits.
        {"AddEnumValue", [](OzmProperty& p, Live&) { return Text(p.AddEnumValue("a")); }},
        {"InsertEnumValue", [](OzmProperty& p, Live&) { return p.InsertEnumValue(0, "b"), Text(p.GetEnumCount()); }},
        {"SetEnumValue", [](OzmProperty& p, Live&) { return p.SetEnumValue(0, "c"), Text(p.GetEnumValue(0)); }},
        {"RemoveEnumValue", [](OzmProperty& p, Live&) { return p.RemoveEnumValue(0), Text(p.GetEnumCount()); }},
        {"HasLimits", [](OzmProperty& p, Live&) { return Text(p.HasMinLimit()) + Text(p.HasMaxLimit()); }},
        {"GetLimits", [](OzmProperty& p, Live&) { return Text(p.GetMinLimit()) + Text(p.GetMaxLimit()); }},
        {"SetLimits", [](OzmProperty& p,
                         Live&) { return Text(p.SetMinLimit(1)) + Text(p.SetMaxLimit(2)) + Text(p.SetLimits(1, 2)); }},
        {"SupportSetLimitAsDouble", [](OzmProperty& p, Live&) { return Text(p.SupportSetLimitAsDouble()); }},
        // Flags.
        {"GetFlag", [](OzmProperty& p, Live&) { return Text(p.GetFlag(F::eAnimatable)); }},
        {"ModifyFlag", [](OzmProperty& p, Live&) { return Text(p.ModifyFlag(F::eHidden, true)); }},
        {"GetFlagInheritType", [](OzmProperty& p, Live&) { return Text(int(p.GetFlagInheritType(F::eHidden))); }},
        {"SetFlagInheritType",
         [](OzmProperty& p, Live&) { return Text(p.SetFlagInheritType(F::eHidden, F::eOverride)); }},
        {"ModifiedFlag", [](OzmProperty& p, Live&) { return Text(p.ModifiedFlag(F::eHidden)); }},
        // Values.
        {"Get",
         [](OzmProperty& p, Live&) {
             // Starting from -1 makes it visible whether a call that finds no value still writes
             // to the output.
             double d = -1;
             return Text(p.Get(&d, eOzmDouble)) + Text(d);
         }},
        {"Set",
         [](OzmProperty& p, Live&) {
             // Set is tried with and without its last argument, so both forms are compared.
             double d = 3;
             return Text(p.Set(&d, eOzmDouble)) + Text(p.Set(&d, eOzmDouble, false));
         }},
        {"GetDouble", [](OzmProperty& p, Live&) { return Text(p.GetDouble()) + Text(double(p.GetFloat())); }},
        {"GetBlob", [](OzmProperty& p, Live&) { return Text(p.GetBlob().Size()); }},
        {"GetDistance", [](OzmProperty& p, Live&) { return Text(double(p.GetDistance().value())); }},
        {"GetDouble4x4", [](OzmProperty& p, Live&) { return Text(p.GetDouble4x4()[0][0]); }},
        {"typed Get", [](OzmProperty& p, Live&) { return Text(OzmPropertyDouble3(p).Get()[0]); }},
        {"reference Get", [](OzmProperty& p, Live&) { return Text(OzmPropertyOzmReference(p).Get().mObject); }},
        {"GetValueInheritType", [](OzmProperty& p, Live&) { return Text(int(p.GetValueInheritType())); }},
        {"SetValueInheritType",
         [](OzmProperty& p, Live&) {
             // Overriding and inheriting are both tried, as they are opposite requests on the same
             // value.
             return Text(p.SetValueInheritType(F::eOverride)) + Text(p.SetValueInheritType(F::eInherit));
         }},
        {"Modified", [](OzmProperty& p, Live&) { return Text(p.Modified()); }},
        {"HasDefaultValue", [](OzmProperty& p, Live&) { return Text(OzmProperty::HasDefaultValue(p)); }},
        {"CompareValue",
         [](OzmProperty& p, Live& live) {
             // The handle is used as the subject and then as the argument, because a live property
             // must also cope with being given a dead one.
             return Text(p.CompareValue(live.mProperty)) + Text(live.mProperty.CompareValue(p));
         }},
        {"CopyValue", [](OzmProperty& p,
                         Live& live) { return Text(p.CopyValue(live.mProperty)) + Text(live.mProperty.CopyValue(p)); }},
        // Lookup and navigation, from the handle and with it as argument.
        {"Find", [](OzmProperty& p, Live&) { return Text(p.Find("w")) + Text(p.Find("w", OzmDoubleDT)); }},
        {"FindHierarchical", [](OzmProperty& p, Live&) { return Text(p.FindHierarchical("w|c")); }},
        {"GetParent", [](OzmProperty& p, Live&) { return Text(p.GetParent()); }},
        {"GetChild", [](OzmProperty& p, Live&) { return Text(p.GetChild()) + Text(p.GetSibling()); }},
        {"GetFirstDescendent",
         [](OzmProperty& p, Live& live) {
             // The handle is also passed as the position to continue from, once to itself and once
             // to the root of a live node.
             return Text(p.GetFirstDescendent()) + Text(p.GetNextDescendent(p)) +
                    Text(live.mNode->RootProperty.GetNextDescendent(p));
         }},
        {"IsChildOf",
         [](OzmProperty& p, Live& live) {
             // The last call asks a live property about the handle, so the dead side is the
             // supposed parent.
             return Text(p.IsChildOf(p)) + Text(p.IsDescendentOf(p)) + Text(live.mProperty.IsChildOf(p));
         }},
        {"BeginCreateOrFindProperty",
         [](OzmProperty& p, Live&) { return p.BeginCreateOrFindProperty(), p.EndCreateOrFindProperty(), ""; }},
        {"Create",
         [](OzmProperty& p, Live&) {
             // Starts as true so that a call which clears it differs in the text from one which
             // leaves it alone.
             bool found = true;
             return Text(OzmProperty::Create(p, OzmDoubleDT, "n", "", true, &found)) + Text(found);
         }},
        {"CreateFrom",
         [](OzmProperty& p, Live& live) {
             // The first call creates under the handle; the second uses it as the template for a
             // property on a live node.
             return Text(OzmProperty::CreateFrom(p, live.mProperty)) +
                    Text(OzmProperty::CreateFrom(live.mNode, p).IsValid());
         }},
        // Animation.
        {"CreateCurveNode", [](OzmProperty& p, Live& live) { return Text(p.CreateCurveNode(live.mLayer)); }},
        {"GetCurveNode",
         [](OzmProperty& p, Live& live) {
             // Covers lookup by layer, by stack and with neither.
             return Text(p.GetCurveNode(live.mLayer, true)) + Text(p.GetCurveNode(live.mStack, true)) +
                    Text(p.GetCurveNode(true));
         }},
        {"GetCurve", [](OzmProperty& p, Live& live) { return Text(p.GetCurve(live.mLayer, "X", true)); }},
        {"IsAnimated",
         [](OzmProperty& p, Live& live) { return Text(p.IsAnimated()) + Text(p.IsAnimated(live.mLayer)); }},
        // Connections, both ways round.
        {"ConnectSrcObject",
         [](OzmProperty& p, Live& live) {
             // The third call starts from the live node's root, so the handle is the one being
             // connected. A link made here would change the count of source properties that the
             // test checks at the end.
             return Text(p.ConnectSrcObject(live.mNode)) + Text(p.ConnectDstObject(live.mNode)) +
                    Text(live.mNode->RootProperty.ConnectSrcProperty(p));
         }},
        {"ConnectSrcProperty",
         [](OzmProperty& p, Live& live) {
             // Both directions are tried from the handle, then one from the live property.
             return Text(p.ConnectSrcProperty(live.mProperty)) + Text(p.ConnectDstProperty(live.mProperty)) +
                    Text(live.mProperty.ConnectDstProperty(p));
         }},
        {"IsConnected",
         [](OzmProperty& p, Live& live) {
             // HandlesOf linked "w" with the live property as source and the live node as
             // destination, so an answer taken from stale connection data would show here as true.
             return Text(p.IsConnectedSrcObject(live.mNode)) + Text(p.IsConnectedDstObject(live.mNode)) +
                    Text(p.IsConnectedSrcProperty(live.mProperty)) + Text(p.IsConnectedDstProperty(live.mProperty)) +
                    Text(live.mProperty.IsConnectedSrcProperty(p));
         }},
        {"Disconnect",
         [](OzmProperty& p, Live& live) {
             // Disconnecting repeats the same pairs, again with one call made from the live side.
             return Text(p.DisconnectSrcObject(live.mNode)) + Text(p.DisconnectDstObject(live.mNode)) +
                    Text(p.DisconnectSrcProperty(live.mProperty)) + Text(p.DisconnectDstProperty(live.mProperty)) +
                    Text(live.mProperty.DisconnectSrcProperty(p));
         }},
        {"SrcObjects",
         [](OzmProperty& p, Live&) {
             // The criteria limits the match to nodes, so counting, indexing and searching by name
             // each run with and without a filter.
             const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
             return Text(p.GetSrcObjectCount()) + Text(p.GetSrcObjectCount(nodes)) + Text(p.GetSrcObject(0)) +
                    Text(p.GetSrcObject(nodes, 0)) + Text(p.FindSrcObject("live node")) +
                    Text(p.FindSrcObject(nodes, "live node"));
         }},
        {"DstObjects",
         [](OzmProperty& p, Live&) {
             // "live node" is the name of the node that "w" had as its destination, so a link that
             // outlived the owner would be found here by name.
             const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
             return Text(p.GetDstObjectCount()) + Text(p.GetDstObjectCount(nodes)) + Text(p.GetDstObject(0)) +
                    Text(p.GetDstObject(nodes, 0)) + Text(p.FindDstObject("live node")) +
                    Text(p.FindDstObject(nodes, "live node")) + Text(p.GetFirstDstObjectOfClass(OzmNode::ClassId));
         }},
        {"Properties",
         [](OzmProperty& p, Live&) {
             // "live" is the property that "w" had as its source, so a link left over on that side
             // would give a valid handle here.
             return Text(p.GetSrcPropertyCount()) + Text(p.GetSrcProperty(0)) + Text(p.FindSrcProperty("live")) +
                    Text(p.GetDstPropertyCount()) + Text(p.GetDstProperty(0)) + Text(p.FindDstProperty("live"));
         }},
        {"DisconnectAll",
         [](OzmProperty& p, Live&) {
             return Text(p.DisconnectAllSrcObject()) + Text(p.DisconnectAllDstObject()) + Text(p.ClearConnectCache());
         }},
        // Last, as they would end a live handle.
        {"DestroyChildren", [](OzmProperty& p, Live&) { return Text(p.DestroyChildren()); }},
        {"DestroyRecursively", [](OzmProperty& p, Live&) { return Text(p.DestroyRecursively()); }},
        {"Destroy", [](OzmProperty& p, Live&) { return Text(p.Destroy()); }},
    };
    return operations;
}

// The handles of one owner, got in every way there is.
std::vector<std::pair<const char*, OzmProperty>> HandlesOf(OzmObject* owner, Live& live)
{
    // The names "w" and "c" match the ones that the Find and FindHierarchical operations look for,
    // so a lookup that still reached the old table would succeed and give itself away.
    OzmProperty created = OzmProperty::Create(owner, OzmEnumDT, "w");
    // An enumeration text and limits from 0 to 10 give the property answers that can differ from
    // those of an empty handle.
    created.AddEnumValue("a");
    created.SetLimits(0, 10);
    OzmProperty child = OzmProperty::Create(created, OzmDoubleDT, "c");
    // Connections to live objects, which the owner's going must undo.
    EXPECT_TRUE(created.ConnectSrcProperty(live.mProperty));
    // Together with the line above, this raises two counts on the live side: the live property
    // gains a destination property, and the live node gains a source property. The test expects
    // both to fall back to 0.
    EXPECT_TRUE(created.ConnectDstObject(live.mNode));
    // The text of each pair names how the handle was got and appears in failure messages. The root
    // handle is stored as a copy, because the owner's own member disappears with it.
    std::vector<std::pair<const char*, OzmProperty>> handles = {
        {"Create", created},
        {"Create under a property", child},
        {"Find", owner->RootProperty.Find("w")},
        {"FindProperty", owner->FindProperty("w", OzmEnumDT)},
        {"FindHierarchical", owner->FindPropertyHierarchical("w|c")},
        {"GetFirstProperty", owner->GetFirstProperty()},
        {"GetNextProperty", owner->GetNextProperty(owner->GetFirstProperty())},
        {"root", owner->RootProperty},
        {"failed search", owner->FindProperty("absent")},
        {"copy", OzmProperty(created)},
    };
    // The class is checked before the cast; an owner that is no node, such as the IO settings,
    // skips the two extra handles.
    if (OzmNode* node = owner->Is(OzmNode::ClassId) ? static_cast<OzmNode*>(owner) : nullptr)
    {
        // Copies are needed here too: LclTranslation is a member of the node and its storage goes
        // with the node.
        handles.push_back({"member copy", OzmProperty(node->LclTranslation)});
        handles.push_back({"typed copy", OzmPropertyDouble3(node->Visibility)});
    }
    return handles;
}

// Names what is destroyed. For eObject and eSettings that is the owner itself; for eScene and
// eManager the owner goes along with what contains it.
enum class Gone
{
    eObject,
    eScene,
    eSettings,
    eManager
};

struct Case
{
    // Becomes the last part of the test's name, where gtest accepts only letters, digits and
    // underscores and needs each name to be unique.
    const char* mName;
    Gone mGone;
};

class PropertyPastItsOwner : public ::testing::TestWithParam<Case>
{};

// Creates an owner, collects handles to its properties, destroys what the parameter selects, then
// runs each operation on a default-made handle and on each collected one and compares the texts.
// The default handle supplies the expected answers, so none are written out here.
TEST_P(PropertyPastItsOwner, AnswersAsADefaultHandle)
{
    // Has a manager of its own, separate from the one below, so the live objects remain usable
    // even when the case destroys the owner's manager.
    Live live;
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    // The settings hang directly off the manager, while the node belongs to the scene; that is why
    // destroying the scene is a case for the node only.
    OzmObject* owner = nullptr;
    if (GetParam().mGone == Gone::eSettings)
        owner = OzmIOSettings::Create(manager, "io");
    else
        owner = OzmNode::Create(scene, "node");
    std::vector<std::pair<const char*, OzmProperty>> handles = HandlesOf(owner, live);
    // Handles must be valid at this point, or the comparison with a default handle would prove
    // nothing later. The failed search is the one exception. The names are C strings, so strcmp
    // compares their text and not their addresses.
    for (auto& [way, handle] : handles) ASSERT_TRUE(handle.IsValid() || std::strcmp(way, "failed search") == 0) << way;
    // This is the link from the live property to "w"; seeing 1 here gives the later 0 its meaning.
    ASSERT_EQ(live.mProperty.GetDstPropertyCount(), 1);

    switch (GetParam().mGone)
    {
    case Gone::eObject:
    case Gone::eSettings:
        owner->Destroy();
        break;
    case Gone::eScene:
        scene->Destroy();
        break;
    case Gone::eManager:
        // This takes the scene and the node with it, so neither may be touched after this.
        manager->Destroy();
        break;
    }
    // The count was 1 before the switch: the owner's destruction must remove the link from the
    // surviving end as well.
    EXPECT_EQ(live.mProperty.GetDstPropertyCount(), 0);
    // The same for the link between "w" and the live node, which was seen from the node as a
    // source property.
    EXPECT_EQ(live.mNode->RootProperty.GetSrcPropertyCount(), 0);

    // Operations form the outer loop, so all the handles have been through the queries before the
    // destroying calls at the end of the list run on any of them.
    for (const Operation& operation : Operations())
        for (auto& [way, handle] : handles)
        {
            // A new default handle for each comparison keeps the effects of one operation from
            // reaching the next.
            OzmProperty none;
            // Runs just before the same operation on the dead handle, so both see the live objects
            // in practically the same state.
            const std::string expected = operation.mRun(none, live);
            EXPECT_EQ(operation.mRun(handle, live), expected) << operation.mName << " of a handle from " << way;
        }
    // Nothing reached the live objects through the dead handles.
    EXPECT_EQ(live.mProperty.GetSrcPropertyCount() + live.mProperty.GetDstPropertyCount(), 0);
    // The connect and create operations were given this node as a partner, so a source property
    // left here would mean that one of them had taken effect.
    EXPECT_EQ(live.mNode->RootProperty.GetSrcPropertyCount(), 0);
    // In the manager case it was destroyed in the switch, and a second call would use a dead
    // pointer. The live objects need no call, as their destructor handles them.
    if (GetParam().mGone != Gone::eManager) manager->Destroy();
}

// Each Case is one run of the test, and the last argument turns its mName into the suffix, as in
// AnswersAsADefaultHandle/Scene.
INSTANTIATE_TEST_SUITE_P(Owners, PropertyPastItsOwner,
                         ::testing::Values(Case{"Object", Gone::eObject}, Case{"Scene", Gone::eScene},
                                           Case{"IOSettings", Gone::eSettings}, Case{"Manager", Gone::eManager}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.mName); });

// A handle of a class root table or a data type's table lasts as long as
// that table: the class root goes with the class's last object, a data
// type's table with the last manager.
TEST(PropertyPastItsTable, ClassRootAndDataTypeTables)
{
    // The final checks need this to be the last manager in the process; another one still alive
    // would keep the data type's table in place.
    OzmManager* manager = OzmManager::Create();
    // The test creates no other node, so destroying this one is meant to end the class root as
    // well.
    OzmNode* node = OzmNode::Create(manager, "node");
    OzmProperty classRoot = node->GetClassRootProperty();
    OzmProperty classMember = classRoot.Find("Lcl Translation");
    // Built directly from a table and an id, without an object; id 0 is the table's root property.
    OzmProperty dataTypeRoot(OzmDouble3DT.GetTypeTable(), 0);
    ASSERT_TRUE(classRoot.IsValid() && classMember.IsValid() && dataTypeRoot.IsValid());
    node->Destroy();
    EXPECT_FALSE(classRoot.IsValid());
    EXPECT_FALSE(classMember.IsValid());
    // A handle whose table is gone gives an empty name, so callers can read the name without
    // checking validity first.
    EXPECT_EQ(classMember.GetName(), "");
    // The data type's table does not depend on the node, so this handle outlives the class root.
    EXPECT_TRUE(dataTypeRoot.IsValid());
    manager->Destroy();
    EXPECT_FALSE(dataTypeRoot.IsValid());
    EXPECT_EQ(dataTypeRoot.GetName(), "");
    // Once its table is gone, the handle compares equal to a default-made one, although it was
    // built with a real table.
    EXPECT_EQ(dataTypeRoot, OzmProperty());
}

}  // namespace
