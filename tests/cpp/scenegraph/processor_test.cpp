/*
 * Checks the order of a processor's run: StartRun, a visit for each object in turn, then
 * FinishRun. A subclass logs these calls as text, so a test compares a whole run with one list. A
 * refused start ends the run with false and without visits or finish; a failed visit also makes
 * the result false, but the remaining visits and the finish still take place.
 */
#include "scenegraph/processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/scenegraph/scene_fixture.h"
#include "objects/collection.h"
#include "objects/manager.h"

namespace {
// Counts its visits; its start answers as told.
class CountingProcessor : public OzmProcessor
{
public:
    // The constructor is protected, so the manager makes instances through this function, which is
    // registered with the class.
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new CountingProcessor(manager, name), source);
    }
    bool StartRun() override
    {
        mEvents.push_back("start");
        return mStarts;
    }
    bool FinishRun() override
    {
        mEvents.push_back("finish");
        return true;
    }
    bool VisitObject(OzmObject* object) override
    {
        mEvents.push_back(object ? object->GetName() : "null");
        // Null is logged and then refused, which gives the tests a visit that fails.
        return object != nullptr;
    }

    bool mStarts = true;
    std::vector<std::string> mEvents;

protected:
    CountingProcessor(OzmManager* manager, const char* name) : OzmProcessor(manager, name) {}
};

struct ProcessorTest : SceneFixture
{
    CountingProcessor* MakeCounting()
    {
        // Registers the class on first use and finds it again afterwards, so a test may call this
        // more than once.
        OzmClassId id = mManager->FindClass("ProcessorTestCounting");
        if (!id.IsValid())
            id = mManager->RegisterClass("ProcessorTestCounting", OzmProcessor::ClassId, CountingProcessor::Allocate);
        // The cast holds because this class id is registered with CountingProcessor::Allocate.
        return static_cast<CountingProcessor*>(mManager->CreateNewObjectFromClassId(id, "counting"));
    }
};

TEST_F(ProcessorTest, BareProcessorStartsAndFinishesButVisitsNothing)
{
    OzmProcessor* processor = OzmProcessor::Create(mManager, "bare");
    ASSERT_NE(processor, nullptr);
    OzmObject* object = OzmObject::Create(mManager, "object");
    EXPECT_TRUE(processor->StartRun());
    EXPECT_TRUE(processor->FinishRun());
    EXPECT_FALSE(processor->VisitObject(object));
    // A run answers what its visits did.
    EXPECT_FALSE(processor->ProcessObject(object));
    OzmCollection* empty = OzmCollection::Create(mManager, "empty");
    EXPECT_TRUE(processor->VisitMembers(empty));
    // With no members there is no visit that could fail, so the bare processor succeeds here.
    EXPECT_TRUE(processor->ProcessCollection(empty));
}

TEST_F(ProcessorTest, RunVisitsEachMemberOnceBetweenStartAndFinish)
{
    CountingProcessor* processor = MakeCounting();
    OzmCollection* collection = OzmCollection::Create(mManager, "set");
    for (const char* name : {"a", "b", "c"}) collection->AddMember(OzmObject::Create(mManager, name));
    EXPECT_TRUE(processor->ProcessCollection(collection));
    EXPECT_EQ(processor->mEvents, (std::vector<std::string>{"start", "a", "b", "c", "finish"}));

    // A visit that fails makes the run fail; the others still happen.
    processor->mEvents.clear();
    // Null sits in the middle so that a visit after the failure can be seen.
    OzmObject* objects[] = {collection->GetSrcObject(0), nullptr, collection->GetSrcObject(2)};
    EXPECT_FALSE(processor->ProcessObjects(objects, 3));
    EXPECT_EQ(processor->mEvents, (std::vector<std::string>{"start", "a", "null", "c", "finish"}));
}

TEST_F(ProcessorTest, RunThatCannotStartVisitsNothing)
{
    CountingProcessor* processor = MakeCounting();
    processor->mStarts = false;
    OzmCollection* collection = OzmCollection::Create(mManager, "set");
    collection->AddMember(OzmObject::Create(mManager, "a"));
    EXPECT_FALSE(processor->ProcessCollection(collection));
    EXPECT_FALSE(processor->ProcessObject(collection->GetSrcObject(0)));
    // One start for each of the two runs, and no finish.
    EXPECT_EQ(processor->mEvents, (std::vector<std::string>{"start", "start"}));
}
}  // namespace
