/*
 * Checks that the simple object classes are registered under their names and prefixes and can be
 * created from a class id, and that an object finds its implementations among its destination
 * connections. Each test creates its own manager and makes its objects in it, leaving the cleanup
 * to the manager's deleter.
 */
#include <gtest/gtest.h>

#include <memory>

#include "geometry/shading/implementation.h"
#include "objects/manager.h"
#include "objects/object_filter.h"
#include "objects/simple_objects.h"

namespace {
// Lets unique_ptr end the manager through Destroy instead of delete, also when a failed ASSERT
// leaves the test early.
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
}  // namespace

TEST(SimpleObjects, RegisteredAndCreatedThroughTheirClass)
{
    std::unique_ptr<OzmManager, ManagerDeleter> manager(OzmManager::Create());
    struct Row
    {
        OzmClassId mClassId;
        const char* mName;
        const char* mPrefix;
    };
    const Row rows[] = {{OzmEnvironment::ClassId, "OzmEnvironment", "VOzmEnvironment::"},
                        {OzmObjectMetaData::ClassId, "OzmObjectMetaData", "ObjectMetaData::"},
                        {OzmGenericNode::ClassId, "OzmGenericNode", ""}};
    for (const Row& row : rows)
    {
        ASSERT_TRUE(row.mClassId.IsValid()) << row.mName;
        EXPECT_STREQ(row.mClassId.GetName(), row.mName);
        EXPECT_TRUE(row.mClassId.Is(OzmObject::ClassId)) << row.mName;
        EXPECT_STREQ(row.mClassId.GetObjectTypePrefix(), row.mPrefix) << row.mName;
        OzmObject* object = manager->CreateNewObjectFromClassId(row.mClassId, "x");
        // An ASSERT, because the next lines dereference the object.
        ASSERT_NE(object, nullptr) << row.mName;
        EXPECT_EQ(object->GetClassId(), row.mClassId);
        EXPECT_TRUE(object->GetObjectFlags(OzmObject::eInitialized));
    }

    OzmGenericNode* node = OzmGenericNode::Create(manager.get(), "g");
    EXPECT_STREQ(node->GetTypeName(), "GenericNode");
    OzmStringList flags = node->GetTypeFlags();
    // The count must hold before the string at index 0 is read.
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "GenericNode");
    OzmObjectMetaData* meta = OzmObjectMetaData::Create(manager.get(), "m");
    EXPECT_STREQ(meta->GetTypeName(), "ObjectMetaData");
    EXPECT_EQ(OzmObjectMetaData::Create(nullptr, "m"), nullptr);
}

// Implementations are the destinations of that class; a filter narrows
// them; other destinations are not counted.
TEST(SimpleObjects, ImplementationsOfAnObject)
{
    std::unique_ptr<OzmManager, ManagerDeleter> manager(OzmManager::Create());
    OzmObject* material = OzmObject::Create(manager.get(), "material");
    OzmObject* plain = OzmObject::Create(manager.get(), "plain");
    // A destination of another class: it must neither be counted nor take up an index.
    material->ConnectDstObject(plain);
    EXPECT_EQ(material->GetImplementationCount(), 0);
    EXPECT_EQ(material->GetImplementation(0), nullptr);

    OzmObject* gl = OzmImplementation::Create(manager.get(), "gl");
    OzmObject* hw = OzmImplementation::Create(manager.get(), "hw");
    // A source implementation is not one of the object's.
    material->ConnectSrcObject(OzmImplementation::Create(manager.get(), "source"));
    material->ConnectDstObject(gl);
    material->ConnectDstObject(hw);
    EXPECT_EQ(material->GetImplementationCount(), 2);
    // Indices run over implementations alone: hw is the third destination connected but has index
    // 1, after gl at 0.
    EXPECT_EQ(material->GetImplementation(1), hw);
    EXPECT_EQ(material->GetImplementation(2), nullptr);
    EXPECT_EQ(material->GetImplementation(-1), nullptr);

    // With a filter the indices are renumbered over the matches, so hw moves from 1 to 0 and index
    // 1 is past the end.
    OzmNameFilter byName("hw");
    EXPECT_EQ(material->GetImplementationCount(&byName), 1);
    EXPECT_EQ(material->GetImplementation(0, &byName), hw);
    EXPECT_EQ(material->GetImplementation(1, &byName), nullptr);
    EXPECT_TRUE(byName.NotMatch(gl));
    EXPECT_FALSE(byName.Match(nullptr));
}
