// The class memo of version-6 generic records: records of one type,
// sub-type and parent resolve their class once per run, and a change of
// any of the three resolves it again.

#include <gtest/gtest.h>

#include "cpp/fileio/native_file_fixture.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/v6/document_records.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node_attribute.h"

namespace {
using native_test::World;

TEST(V6GenericRecordClass, ResolvesAgainWhenTypeSubTypeOrParentChange)
{
    World world;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    OzmRecordReader reader(io, *world.manager, status, kOzmRecordV6);
    OzmGenericRecordClass memo;
    struct Case
    {
        const char* type;
        const char* subType;
        OzmClassId parent;
        bool sameAsBefore;
    };
    const Case cases[] = {
        {"Widget", "Round", OzmObject::ClassId, false},         {"Widget", "Round", OzmObject::ClassId, true},
        {"Widget", "Square", OzmObject::ClassId, false},        {"Gadget", "Square", OzmObject::ClassId, false},
        {"Gadget", "Square", OzmNodeAttribute::ClassId, false},
    };
    OzmClassId previous;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + "/" + c.subType + " under " + c.parent.GetName());
        const OzmRecordHead head{c.type, c.subType, "made", 0, world.scene, nullptr};
        OzmObject* made = memo.Make(reader, head, c.parent);
        ASSERT_NE(made, nullptr);
        const OzmClassId expected = OzmResolveFileClass(world.manager, c.type, c.subType, c.parent);
        // The object is built through the nearest ancestor that can build; its
        // instance class is the one resolved.
        EXPECT_EQ(made->GetInstanceClassId(), expected);
        EXPECT_TRUE(made->Is(c.parent));
        EXPECT_STREQ(made->GetName(), "made");
        // The fixture's steps each change the class the memo must answer.
        EXPECT_EQ(expected == previous, c.sameAsBefore);
        previous = expected;
    }
}

TEST(V6GenericRecordClass, AnInvalidParentMakesNothing)
{
    World world;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryNormal, status);
    OzmRecordReader reader(io, *world.manager, status, kOzmRecordV6);
    OzmGenericRecordClass memo;
    const OzmRecordHead head{"Widget", "Round", "made", 0, world.scene, nullptr};
    EXPECT_EQ(memo.Make(reader, head, OzmClassId()), nullptr);
}
}  // namespace
