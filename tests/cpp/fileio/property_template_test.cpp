// Property templates of native files applied to the objects made for records.

#include <gtest/gtest.h>

#include "fileio/native/records/property_template.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "scenegraph/node.h"

namespace {
// These tests check what objects made from a template node receive from it. The fixture creates a
// manager and one OzmNode, and enters the node in a map under its class id. A test then edits that
// node's properties, makes objects through the map, and compares their values, flags and modified
// state with both the template and the class defaults.
struct Templates : ::testing::Test
{
    // A failed assertion here makes gtest skip the test body, so the tests use node without
    // checking it. TearDown still runs.
    void SetUp() override
    {
        manager = OzmManager::Create();
        OzmObject* object = OzmCreateTemplateObject(manager, OzmNode::ClassId);
        ASSERT_NE(object, nullptr);
        node = static_cast<OzmNode*>(object);
        map.Add(OzmNode::ClassId, node);
    }
    // The map is a member and would outlive this call, so it has to let go of its node while the
    // manager still exists.
    void TearDown() override
    {
        map.Clear();
        manager->Destroy();
    }

    OzmNode* Make(const char* name) { return OzmCreateFromTemplate<OzmNode>(manager, name, nullptr, &map); }
    static double Double(const OzmObject* object, const char* name) { return object->FindProperty(name).GetDouble(); }
    static void SetDouble(OzmProperty property, double value) { property.Set(&value, eOzmDouble, false); }
    static bool Bool(const OzmObject* object, const char* name)
    {
        // Stays false if Get writes nothing, so a missing value cannot pass for true.
        bool value = false;
        object->FindProperty(name).Get(&value, eOzmBool);
        return value;
    }
    static void SetBool(OzmProperty property, bool value) { property.Set(&value, eOzmBool, false); }

    OzmManager* manager = nullptr;
    OzmNode* node = nullptr;  // the template, owned by map
    OzmTemplateMap map;
};
}  // namespace

TEST_F(Templates, ObjectsTakeValuesFlagsAndPropertiesTheClassDoesNotGive)
{
    SetDouble(node->FindProperty("AxisLen"), 20.0);
    SetBool(node->FindProperty("Show"), true);  // the class default, held by the template itself
    // Only a flag changes here, not a value, so flags must carry over on their own.
    node->FindProperty("Freeze").ModifyFlag(OzmPropertyFlags::eHidden, true);
    OzmProperty extra = OzmProperty::Create(node, OzmIntDT, "Extra");
    int seven = 7;
    extra.Set(&seven, eOzmInt, false);

    OzmNode* made = Make("made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Double(made, "AxisLen"), 20.0);
    EXPECT_TRUE(made->FindProperty("AxisLen").Modified());
    EXPECT_TRUE(Bool(made, "Show"));
    // The template's value equals the class default, so the object reads true without holding a
    // value of its own.
    EXPECT_FALSE(made->FindProperty("Show").Modified());
    EXPECT_TRUE(made->FindProperty("Freeze").GetFlag(OzmPropertyFlags::eHidden));
    int value = 0;
    ASSERT_TRUE(made->FindProperty("Extra").IsValid());
    made->FindProperty("Extra").Get(&value, eOzmInt);
    EXPECT_EQ(value, 7);

    // What an object set itself before the template comes stays.
    OzmNode* own = static_cast<OzmNode*>(manager->CreateNewObjectFromClassId(OzmNode::ClassId, "own"));
    // Set before the template is applied: 5.0 must survive the template's 20.0, while Extra, which
    // this object lacks, is still added.
    SetDouble(own->FindProperty("AxisLen"), 5.0);
    EXPECT_TRUE(OzmApplyPropertyTemplate(&map, own));
    EXPECT_EQ(Double(own, "AxisLen"), 5.0);
    EXPECT_TRUE(own->FindProperty("Extra").IsValid());
}

TEST_F(Templates, ObjectsMadeLaterSeeChangesOfTheTemplateAndOfTheClass)
{
    // Both equal to the class defaults at first: nothing to give.
    SetDouble(node->FindProperty("AxisLen"), 10.0);
    SetBool(node->FindProperty("Show"), true);
    OzmNode* first = Make("first");
    EXPECT_FALSE(first->FindProperty("AxisLen").Modified());

    SetDouble(node->FindProperty("AxisLen"), 30.0);
    OzmNode* second = Make("second");
    EXPECT_EQ(Double(second, "AxisLen"), 30.0);

    // The class default changes under the template, which now differs.
    OzmProperty show = node->GetClassRootProperty().Find("Show");
    ASSERT_TRUE(show.IsValid());
    SetBool(show, false);
    OzmNode* third = Make("third");
    // The default is put back before the checks, so reading true alone proves little; Modified
    // shows that third holds its own value.
    SetBool(show, true);
    EXPECT_TRUE(Bool(third, "Show"));
    EXPECT_TRUE(third->FindProperty("Show").Modified());
}
