#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/symbol_pool.h"

namespace {
struct PoolFixture : ::testing::Test
{
    void SetUp() override { OzmSymbolPool::Create(); }
    void TearDown() override { OzmSymbolPool::Destroy(); }
};
}  // namespace

TEST_F(PoolFixture, InterningGivesOneHandlePerText)
{
    const OzmString* a = OzmSymbolPool::Intern("Lcl Translation");
    OzmString other("Lcl Translation");
    EXPECT_EQ(OzmSymbolPool::Intern(other.Buffer()), a);
    EXPECT_STREQ(a->Buffer(), "Lcl Translation");
    EXPECT_NE(OzmSymbolPool::Intern("Lcl Rotation"), a);
    EXPECT_EQ(OzmSymbolPool::Intern(nullptr), OzmSymbolPool::Intern(""));
    EXPECT_EQ(OzmSymbolPool::InternOptional("Lcl Rotation"), OzmSymbolPool::Intern("Lcl Rotation"));

    int count = OzmSymbolPool::Get()->GetCount();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(OzmSymbolPool::InternOptional(nullptr), nullptr);
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), count);

    auto found = OzmSymbolPool::Get()->FindOrInsert("Lcl Translation", 7);
    EXPECT_FALSE(found.mSecond);
    EXPECT_EQ(&found.mFirst->GetKey(), a);
    EXPECT_EQ(found.mFirst->GetValue(), 1);  // an existing node is left alone
}

// More texts than the pool keeps at hand, so many share a recent slot:
// each text keeps its one handle whichever was asked for last, and Find
// agrees with Intern.
TEST_F(PoolFixture, TextsSharingARecentSlotKeepTheirOwnHandles)
{
    constexpr int kTexts = 2000;
    std::vector<std::string> texts;
    std::vector<const OzmString*> handles;
    for (int i = 0; i < kTexts; ++i)
    {
        texts.push_back("Channel " + std::to_string(i));
        handles.push_back(OzmSymbolPool::Intern(texts.back().c_str()));
    }
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), kTexts);
    for (int round = 0; round < 2; ++round)
        for (int i = kTexts - 1; i >= 0; --i)
        {
            const std::string copy = texts[size_t(i)];
            ASSERT_EQ(OzmSymbolPool::Intern(copy.c_str()), handles[size_t(i)]) << copy;
            ASSERT_EQ(OzmSymbolPool::Find(copy.c_str()), handles[size_t(i)]) << copy;
            ASSERT_STREQ(handles[size_t(i)]->Buffer(), copy.c_str());
        }
    EXPECT_EQ(OzmSymbolPool::Find("Channel 2000"), nullptr);
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), kTexts);
}

// A new pool knows nothing of the handles the last one gave.
TEST(OzmSymbolPool, ANewPoolGivesItsOwnHandles)
{
    OzmSymbolPool::Create();
    OzmSymbolPool::Intern("Lcl Scaling");
    OzmSymbolPool::Destroy();
    OzmSymbolPool::Create();
    EXPECT_EQ(OzmSymbolPool::Find("Lcl Scaling"), nullptr);
    const OzmString* handle = OzmSymbolPool::Intern("Lcl Scaling");
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(handle->Buffer(), "Lcl Scaling");
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), 1);
    OzmSymbolPool::Destroy();
}

TEST(OzmSymbolPool, NoPoolMeansNullHandlesAndANewPoolStartsEmpty)
{
    ASSERT_EQ(OzmSymbolPool::Get(), nullptr);
    EXPECT_EQ(OzmSymbolPool::Intern("x"), nullptr);
    OzmSymbolPool::Create();
    OzmSymbolPool* pool = OzmSymbolPool::Get();
    OzmSymbolPool::Intern("x");
    OzmSymbolPool::Create();  // one pool at a time
    EXPECT_EQ(OzmSymbolPool::Get(), pool);
    OzmSymbolPool::Destroy();
    EXPECT_EQ(OzmSymbolPool::Get(), nullptr);
    OzmSymbolPool::Destroy();
    OzmSymbolPool::Create();
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), 0);
    OzmSymbolPool::Destroy();
}

// Nothing else in this program asks for symbol ids, so the ids seen here are
// the first of the process.
TEST(OzmGetSymbolId, PairsGetStableIdsInOrderOfFirstUse)
{
    EXPECT_EQ(OzmGetSymbolId("map1", "UVMapName"), 1);
    EXPECT_EQ(OzmGetSymbolId("map2", "UVMapName"), 2);
    EXPECT_EQ(OzmGetSymbolId("map1", "UVMapName"), 1);
    EXPECT_EQ(OzmGetSymbolId("map1", "Other"), 3);
    EXPECT_EQ(OzmGetSymbolId(nullptr, nullptr), 4);
    EXPECT_EQ(OzmGetSymbolId("", ""), 4);
    EXPECT_EQ(OzmGetSymbolId("map2", "UVMapName"), 2);
}
