/*
 * Checks that an emitter owns its attached handlers and can be emptied and filled again. The test
 * handler reports calls and destructions through references to the test's own integers, so results
 * can still be read once the handlers are gone.
 */
#include <gtest/gtest.h>

#include "objects/emitter.h"
#include "objects/import_export_events.h"

namespace {
class Counter : public OzmEventHandler
{
public:
    Counter(int type, int& calls, int& destroyed) : mType(type), mCalls(calls), mDestroyed(destroyed) {}
    ~Counter() override { ++mDestroyed; }
    int GetHandlerEventType() const override { return mType; }
    void FunctionCall(const OzmEventBase&) override { ++mCalls; }

private:
    int mType;
    int& mCalls;
    int& mDestroyed;
};
}  // namespace

// A plug-in container empties its emitter before its libraries go and may
// be loaded again afterwards.
TEST(OzmEmitter, DestroyHandlersEmptiesTheListAndTheEmitterTakesNewOnes)
{
    const int type = OzmEventPreImport::StaticTypeId();
    int calls = 0;
    int destroyed = 0;
    {
        OzmEmitter emitter;
        emitter.DestroyHandlers();  // none yet
        Counter* kept = new Counter(type, calls, destroyed);
        emitter.AttachHandler(new Counter(type, calls, destroyed));
        emitter.AttachHandler(new Counter(type, calls, destroyed));
        emitter.AttachHandler(kept);
        // Detaching hands the handler back to the caller, so the emptying below destroys two of
        // the three.
        ASSERT_TRUE(emitter.DetachHandler(kept));

        emitter.DestroyHandlers();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(emitter.GetHandlerCount(), 0);
        emitter.Emit(OzmEventPreImport(nullptr));
        EXPECT_EQ(calls, 0);

        emitter.AttachHandler(kept);
        // The handler counts whatever reaches it, so the emitter must do the filtering by type: of
        // these two events one is counted.
        emitter.Emit(OzmEventPreImport(nullptr));
        emitter.Emit(OzmEventPostImport(nullptr));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(emitter.GetHandlerCount(), 1);
    }
    EXPECT_EQ(destroyed, 3);
}
