#include <gtest/gtest.h>

#include <memory>

#include "objects/manager.h"
#include "objects/simple_objects.h"

namespace {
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
        ASSERT_NE(object, nullptr) << row.mName;
        EXPECT_EQ(object->GetClassId(), row.mClassId);
        EXPECT_TRUE(object->GetObjectFlags(OzmObject::eInitialized));
    }

    OzmGenericNode* node = OzmGenericNode::Create(manager.get(), "g");
    EXPECT_STREQ(node->GetTypeName(), "GenericNode");
    OzmStringList flags = node->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "GenericNode");
    OzmObjectMetaData* meta = OzmObjectMetaData::Create(manager.get(), "m");
    EXPECT_STREQ(meta->GetTypeName(), "ObjectMetaData");
    EXPECT_EQ(OzmObjectMetaData::Create(nullptr, "m"), nullptr);
}
