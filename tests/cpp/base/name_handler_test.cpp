/*
 * Exercises a name handler through its public calls: an initial and a current name, a parent name,
 * and a name space that can be split at a separator. The tests pin that the current name follows
 * the initial one until a rename to a different text, and that null reads back as an empty string.
 * They also bound the memory that splitting and copying may take. The split hands its array and
 * strings to the caller, so both places that call it free them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/name_handler.h"
#include "support/counting_hooks.h"

namespace {
// Copies each segment into a std::string before deleting it, since the buffer belongs to the
// deleted string. The strings go first and the array last, because the array is what leads to
// them.
std::vector<std::string> Segments(const OzmNameHandler& handler, char separator)
{
    OzmArray<OzmString*>* array = handler.GetNameSpaceArray(separator);
    std::vector<std::string> segments;
    for (int i = 0; i < array->GetCount(); ++i)
    {
        segments.push_back(array->GetAt(i)->Buffer());
        OzmHookDelete(array->GetAt(i));
    }
    OzmHookDelete(array);
    return segments;
}

}  // namespace

TEST(OzmNameHandler, RenamingComparesInitialAndCurrentName)
{
    OzmNameHandler handler("Cube");
    EXPECT_STREQ(handler.GetInitialName(), "Cube");
    EXPECT_STREQ(handler.GetCurrentName(), "Cube");
    EXPECT_FALSE(handler.IsRenamed());
    handler.SetCurrentName("Cube1");
    EXPECT_TRUE(handler.IsRenamed());
    handler.SetInitialName("Cube1");
    EXPECT_FALSE(handler.IsRenamed());
    // Null sets the initial name to empty, and the current name, equal to it since the last call,
    // reads empty too.
    handler.SetInitialName(nullptr);
    EXPECT_STREQ(handler.GetCurrentName(), "");
    EXPECT_STREQ(OzmNameHandler(nullptr).GetInitialName(), "");
    EXPECT_STREQ(OzmNameHandler().GetParentName(), "");
}

TEST(OzmNameHandler, CopyTakesTwoNamesAssignmentAllFour)
{
    OzmNameHandler handler("a");
    handler.SetCurrentName("b");
    handler.SetParentName("parent");
    handler.SetNameSpace("ns");

    OzmNameHandler copy(handler);
    EXPECT_STREQ(copy.GetInitialName(), "a");
    EXPECT_STREQ(copy.GetCurrentName(), "b");
    EXPECT_STREQ(copy.GetParentName(), "");
    EXPECT_STREQ(copy.GetNameSpace(), "");

    // Declared first and assigned on its own line: an initializer with = would run the copy
    // constructor, which leaves the parent name and name space empty.
    OzmNameHandler assigned;
    assigned = handler;
    EXPECT_STREQ(assigned.GetInitialName(), "a");
    EXPECT_STREQ(assigned.GetCurrentName(), "b");
    EXPECT_STREQ(assigned.GetParentName(), "parent");
    EXPECT_STREQ(assigned.GetNameSpace(), "ns");
}

TEST(OzmNameHandler, NameSpaceArrayComesLastSegmentFirst)
{
    OzmNameHandler handler;
    EXPECT_TRUE(Segments(handler, ':').empty());
    handler.SetNameSpace("ns");
    EXPECT_EQ(Segments(handler, ':'), (std::vector<std::string>{"ns"}));
    handler.SetNameSpace("a:b:c");
    EXPECT_EQ(Segments(handler, ':'), (std::vector<std::string>{"c", "b", "a"}));
    // Three separators make four segments, empty ones included: "a", "", "b", "" in text order,
    // expected here in reverse. An empty name space, by contrast, gives no segment at all.
    handler.SetNameSpace("a::b:");
    EXPECT_EQ(Segments(handler, ':'), (std::vector<std::string>{"", "b", "", "a"}));
    EXPECT_EQ(Segments(handler, '\0'), (std::vector<std::string>{"a::b:"}));
}

TEST(OzmNameHandler, NameSpaceArrayCostGrowsLinearly)
{
    // A name space read from a file can hold any number of separators:
    // splitting it must not copy the remaining text once per segment.
    std::string nameSpace;
    for (int i = 0; i < 4096; ++i) nameSpace += "ab:";
    OzmNameHandler handler;
    handler.SetNameSpace(nameSpace.c_str());
    size_t bytes;
    std::vector<std::string> segments;
    {
        OzmByteCountingHooks hooks;
        OzmArray<OzmString*>* array = handler.GetNameSpaceArray(':');
        // Read straight after the split, so the figure covers that call and not the loop below.
        bytes = OzmByteCountingHooks::Bytes();
        for (int i = 0; i < array->GetCount(); ++i)
        {
            segments.push_back(array->GetAt(i)->Buffer());
            OzmHookDelete(array->GetAt(i));
        }
        OzmHookDelete(array);
    }
    ASSERT_EQ(segments.size(), 4097u);
    EXPECT_EQ(segments.front(), "");
    EXPECT_EQ(segments.back(), "ab");
    // The text is 12288 bytes, so the limit is 786432. Copying the remaining text for each segment
    // would take about 25 million bytes and fail.
    EXPECT_LT(bytes, 64 * nameSpace.size());
}

TEST(OzmNameHandler, CurrentNameFollowsTheInitialOneUntilARename)
{
    OzmNameHandler renamed("a");
    renamed.SetCurrentName("b");

    // An initial name given after a rename is the current one again, also
    // when it is read from the handler's own current name.
    OzmNameHandler reset(renamed);
    reset.SetInitialName(reset.GetCurrentName());
    EXPECT_STREQ(reset.GetInitialName(), "b");
    EXPECT_STREQ(reset.GetCurrentName(), "b");
    EXPECT_FALSE(reset.IsRenamed());
    reset.SetInitialName("c");
    EXPECT_STREQ(reset.GetCurrentName(), "c");

    // Assignment carries whether the other handler was renamed.
    OzmNameHandler target(renamed);
    // The target starts out renamed, so the assignment must clear that state as well as replace
    // the names.
    target = OzmNameHandler("d");
    EXPECT_STREQ(target.GetCurrentName(), "d");
    EXPECT_FALSE(target.IsRenamed());
    target = renamed;
    EXPECT_STREQ(target.GetCurrentName(), "b");
    EXPECT_TRUE(target.IsRenamed());

    // Renaming to the initial text is no rename; renaming from the
    // initial name's own buffer copies it first.
    OzmNameHandler same("e");
    same.SetCurrentName(same.GetInitialName());
    EXPECT_STREQ(same.GetCurrentName(), "e");
    EXPECT_FALSE(same.IsRenamed());
    same.SetInitialName("f");
    EXPECT_STREQ(same.GetCurrentName(), "f");
}

TEST(OzmNameHandler, ANewNameIsCopiedOnce)
{
    OzmCountingHooks hooks;
    OzmNameHandler handler("Cube");
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 1);
    OzmNameHandler copy(handler);
    // The count runs on from the first handler, so 2 means one more allocation for the copy,
    // though it answers to two names.
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 2);
}
