// What the model records keep from record to record: the names attributes
// are written under (one attribute each) and the attribute class of the
// last type word read.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/attribute_names.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node_attribute.h"

namespace {
struct World
{
    World() : manager(OzmManager::Create()) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmManager* manager;
};

TEST(AttributeNames, EachNameStandsForOneAttribute)
{
    World world;
    OzmNull* taken = OzmNull::Create(world.manager, "twin 1");
    OzmNull* first = OzmNull::Create(world.manager, "twin");
    OzmNull* second = OzmNull::Create(world.manager, "twin");
    OzmNull* third = OzmNull::Create(world.manager, "twin");
    OzmAttributeNames names;
    OzmStatus status;
    // Asked again, an attribute keeps its name; a later one of the same
    // name passes over a name another attribute holds already.
    const struct
    {
        OzmNull* attribute;
        const char* key;
    } kCases[] = {
        {taken, "NodeAttribute::twin 1"}, {first, "NodeAttribute::twin"},   {second, "NodeAttribute::twin 2"},
        {first, "NodeAttribute::twin"},   {third, "NodeAttribute::twin 3"}, {second, "NodeAttribute::twin 2"},
        {taken, "NodeAttribute::twin 1"},
    };
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(names.Key(*kCases[i].attribute, status), kCases[i].key) << "asking " << i;
    EXPECT_STREQ(status.GetErrorString(),
                 "Attributes sharing the name \"NodeAttribute::twin\" are written under names of their own");
    EXPECT_FALSE(status.Error());

    // A new write starts over: the first asking keeps the plain name.
    names.Clear();
    OzmStatus again;
    EXPECT_EQ(names.Key(*third, again), "NodeAttribute::twin");
    EXPECT_EQ(names.Key(*first, again), "NodeAttribute::twin 1");
}

TEST(AttributeNames, MemoAnswersAsTheLookUpWhateverTheOrder)
{
    World world;
    OzmAttributeClassMemo memo;
    const char* const kWords[] = {"Null", "Null",   "Light", "Camera", "Light", "NoSuchWord",
                                  "Null", "Marker", "",      "Marker", "Limb",  "NoSuchWord"};
    for (const char* word : kWords)
    {
        const OzmClassId expected = OzmNodeAttributeClassForSubType(*world.manager, word);
        EXPECT_TRUE(memo.ClassOf(*world.manager, word) == expected) << word;
    }
}
}  // namespace
