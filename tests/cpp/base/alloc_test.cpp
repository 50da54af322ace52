#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "support/counting_hooks.h"

namespace {
void* FailingMalloc(size_t)
{
    return nullptr;
}
}  // namespace

TEST(AllocHooks, StringMemoryGoesThroughTheHooks)
{
    OzmCountingHooks hooks;
    {
        OzmString s("abc");
        s += "def";
        OzmString upper = s.Upper();
        EXPECT_EQ(upper, "ABCDEF");
    }
    EXPECT_EQ(hooks.Blocks(), 2);
    EXPECT_EQ(hooks.Frees(), 2);  // every owned buffer is released through the free hook
}

TEST(AllocHooks, EmptyStringsAllocateNothing)
{
    OzmCountingHooks hooks;
    {
        OzmString a, b(nullptr), c("x", 0), d('*', 0);
        OzmString e(a);
        EXPECT_EQ(a.Buffer(), e.Buffer());  // the one shared empty buffer
        EXPECT_EQ(b.Buffer(), d.Buffer());
    }
    EXPECT_EQ(hooks.Blocks() + hooks.Grows() + hooks.Frees(), 0);
}

TEST(AllocHooks, ReplacedHooksCanBeRestored)
{
    OzmMemoryHooks original = OzmGetMemoryHooks();
    OzmSetMemoryHooks({nullptr, &FailingMalloc, nullptr, nullptr});
    EXPECT_THROW(OzmMemAlloc(16), std::bad_alloc);
    void* viaRuntime = OzmMemCalloc(2, 8);  // a null hook falls back to the runtime
    OzmMemFree(viaRuntime);
    OzmSetMemoryHooks(original);
    void* block = OzmMemAlloc(16);
    EXPECT_NE(block, nullptr);
    OzmMemFree(block);
    OzmResetMemoryHooks();
    EXPECT_EQ(OzmGetMemoryHooks().mMalloc, original.mMalloc);
}

TEST(AllocHooks, CheckedSizeAndHelpers)
{
    EXPECT_EQ(OzmMemCheckedSize(3, 8), 24u);
    EXPECT_THROW(OzmMemCheckedSize(SIZE_MAX / 2, 3), std::bad_alloc);
    EXPECT_EQ(OzmMemStrDup(nullptr), nullptr);
    char* copy = OzmMemStrDup("text");
    EXPECT_STREQ(copy, "text");
    OzmMemFreeAndNull(reinterpret_cast<void**>(&copy));
    EXPECT_EQ(copy, nullptr);
    OzmMemFreeIfSet(nullptr);
}
