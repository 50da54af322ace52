/*
 * Checks callback objects that carry plain functions with a user data pointer and a context
 * object, and then the posting of messages through a manager. The functions log what they receive
 * in sCalls, which the fixture clears before each test, and the tests compare that log with what
 * was handed to the callback. The last two tests do without the fixture because they depend on
 * there being no manager at the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "base/message_emitter.h"
#include "objects/callback.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/object_manager_link.h"

namespace {
// One logged call. For an extract call, mPath holds the path, a colon and the data together, such
// as "b.png:xyz".
struct Call
{
    std::string mKind;
    void* mUserData;
    OzmObject* mContext;
    std::string mPath;
};

// Global because the callbacks are plain functions and can't capture a fixture.
std::vector<Call> sCalls;

int32_t EmbedFromBuffer(void* userData, OzmObject* context, const char* path, void** buffer, size_t* size)
{
    sCalls.push_back({"embed", userData, context, path});
    // Static, so the pointer stays good after the return and nobody has to free it. The array has
    // 5 bytes with its terminator, but the reported size is 4.
    static char bytes[] = "data";
    *buffer = bytes;
    *size = 4;
    return 2;
}

int32_t ExtractHandled(void* userData, OzmObject* context, const char* path, const void* data, size_t size)
{
    // The data comes with a size and need not end in a zero, so the string is built from both.
    sCalls.push_back(
        {"extract", userData, context, path + std::string(":") + std::string(static_cast<const char*>(data), size)});
    return 2;
}

// Logs nothing on purpose: when it replaces ExtractHandled, an unchanged log shows that the old
// function was not called as well.
int32_t ExtractToDisk(void*, OzmObject*, const char*, const void*, size_t)
{
    return 1;
}

class CallbackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        sCalls.clear();
        mManager = OzmManager::Create();
    }
    void TearDown() override { mManager->Destroy(); }

    OzmManager* mManager = nullptr;
};

TEST_F(CallbackTest, ClassesAreRegisteredAndOnlyTheEmbeddedFileCallbackIsMade)
{
    ASSERT_TRUE(OzmCallback::ClassId.IsValid());
    ASSERT_TRUE(OzmEmbeddedFileCallback::ClassId.IsValid());
    EXPECT_EQ(mManager->FindClass("OzmCallback"), OzmCallback::ClassId);
    EXPECT_EQ(mManager->FindClass("OzmEmbeddedFileCallback"), OzmEmbeddedFileCallback::ClassId);
    EXPECT_TRUE(OzmEmbeddedFileCallback::ClassId.Is(OzmCallback::ClassId));
    EXPECT_TRUE(OzmCallback::ClassId.Is(OzmObject::ClassId));
    // The base class is abstract.
    EXPECT_EQ(mManager->CreateNewObjectFromClassId(OzmCallback::ClassId, "c"), nullptr);

    OzmEmbeddedFileCallback* callback = OzmEmbeddedFileCallback::Create(mManager, "files");
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->GetClassId(), OzmEmbeddedFileCallback::ClassId);
    EXPECT_TRUE(callback->GetObjectFlags(OzmObject::eInitialized));
    EXPECT_STREQ(callback->GetName(), "files");
    // A null manager yields null instead of an object that belongs to no manager.
    EXPECT_EQ(OzmEmbeddedFileCallback::Create(static_cast<OzmManager*>(nullptr), "x"), nullptr);
}

TEST_F(CallbackTest, WithoutFunctionsEveryAnswerIsZero)
{
    OzmEmbeddedFileCallback* callback = OzmEmbeddedFileCallback::Create(mManager, "files");
    void* buffer = nullptr;
    // Starts at a value no function here writes, so finding 7 afterwards shows that the call left
    // the output alone.
    size_t size = 7;
    EXPECT_EQ(callback->InvokeEmbed("a.png", &buffer, &size), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(callback->InvokeExtract("a.png", "x", 1), 0);
    // A null function chooses nothing.
    callback->SetEmbedFunction(nullptr, nullptr);
    EXPECT_EQ(callback->InvokeEmbed("a.png", &buffer, &size), 0);
    EXPECT_TRUE(sCalls.empty());
}

TEST_F(CallbackTest, InvokesTheChosenFunctionsWithUserDataAndContext)
{
    OzmEmbeddedFileCallback* callback = OzmEmbeddedFileCallback::Create(mManager, "files");
    OzmObject* texture = OzmObject::Create(mManager, "texture");
    // Two variables give two distinct addresses, so a mix-up of the embed and extract user data
    // would show.
    int embedData = 0, extractData = 0;
    callback->SetEmbedFunction(&EmbedFromBuffer, &embedData);
    callback->SetExtractFunction(&ExtractHandled, &extractData);
    callback->SetContextObject(texture);

    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(callback->InvokeEmbed("a.png", &buffer, &size), 2);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "data");
    EXPECT_EQ(callback->InvokeExtract("b.png", "xyz", 3), 2);

    // Stops the test before the entries are indexed if a call is missing.
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].mKind, "embed");
    EXPECT_EQ(sCalls[0].mUserData, &embedData);
    EXPECT_EQ(sCalls[0].mContext, texture);
    EXPECT_EQ(sCalls[0].mPath, "a.png");
    EXPECT_EQ(sCalls[1].mKind, "extract");
    EXPECT_EQ(sCalls[1].mUserData, &extractData);
    EXPECT_EQ(sCalls[1].mPath, "b.png:xyz");

    // Choosing again replaces the function in its place.
    callback->SetExtractFunction(&ExtractToDisk, nullptr);
    EXPECT_EQ(callback->InvokeExtract("b.png", "xyz", 3), 1);
    // Still 2, the embed and the first extract: the replaced function was not run again.
    EXPECT_EQ(sCalls.size(), 2u);
}

TEST_F(CallbackTest, CopyTakesFunctionsAndContextOfTheSameClassOnly)
{
    OzmEmbeddedFileCallback* source = OzmEmbeddedFileCallback::Create(mManager, "source");
    OzmObject* texture = OzmObject::Create(mManager, "texture");
    int userData = 0;
    source->SetEmbedFunction(&EmbedFromBuffer, &userData);
    source->SetContextObject(texture);

    OzmEmbeddedFileCallback* copy = OzmEmbeddedFileCallback::Create(mManager, "copy");
    // Gives the copy an extract function first, so that CopyFrom has something to erase. Without
    // it, the zero answer below would prove nothing about replacing.
    copy->SetExtractFunction(&ExtractToDisk, nullptr);
    copy->CopyFrom(*source);
    // The name is copied along with the functions and the context.
    EXPECT_STREQ(copy->GetName(), "source");
    void* buffer = nullptr;
    size_t size = 0;
    EXPECT_EQ(copy->InvokeEmbed("a.png", &buffer, &size), 2);
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].mUserData, &userData);
    EXPECT_EQ(sCalls[0].mContext, texture);
    // The source had no extract function: the copy has none either.
    EXPECT_EQ(copy->InvokeExtract("a.png", "x", 1), 0);

    // An object of another class copies nothing.
    OzmEmbeddedFileCallback* other = OzmEmbeddedFileCallback::Create(mManager, "other");
    other->CopyFrom(*texture);
    EXPECT_STREQ(other->GetName(), "other");
    EXPECT_EQ(other->InvokeEmbed("a.png", &buffer, &size), 0);

    // The clone is a copy.
    OzmObject* clone = source->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<OzmEmbeddedFileCallback*>(clone)->InvokeEmbed("c.png", &buffer, &size), 2);
    // Only two calls reached EmbedFromBuffer, one from the copy and one from the clone. The
    // extract on the copy and the embed on the other callback had no function to run.
    EXPECT_EQ(sCalls.size(), 2u);
}

// Records the class of each message it hears.
class ClassRecorder : public OzmMessageListener
{
public:
    // Messages without an "OzmMessageClass" value are passed over, so the list holds only those
    // that name a class.
    void Receive(const OzmMessage* message) override
    {
        OzmString value;
        if (message && message->GetValue("OzmMessageClass", value)) mHeard.push_back(value.Buffer());
    }
    std::vector<std::string> mHeard;
};

TEST_F(CallbackTest, ObjectsPostMessagesThroughTheirManager)
{
    OzmMessageEmitter* emitter = mManager->GetMessageEmitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(mManager->GetMessageEmitter(), emitter);
    ClassRecorder recorder;
    emitter->AddListener(&recorder);

    OzmObject* object = OzmObject::Create(mManager, "poster");
    // The test keeps no pointer to the message and does not delete it; it is handed over with the
    // call.
    object->EmitMessage(OzmLogMsg::CreateError("bad", ""));
    EXPECT_EQ(recorder.mHeard, std::vector<std::string>{"OzmLogMsg:Error"});
    // The recorder lives on the stack and the manager lasts until TearDown, so it must be taken
    // off the emitter before it goes out of scope.
    emitter->RemoveListener(&recorder);
}

// A message that counts its destruction.
class Counted : public OzmMessage
{
public:
    // Keeps a reference, so the counter has to outlive the message.
    explicit Counted(int& destroyed) : OzmMessage("Counted"), mDestroyed(destroyed) {}
    ~Counted() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

TEST(ObjectMessages, WithoutAManagerTheMessageIsDestroyedUnread)
{
    int destroyed = 0;
    // The count must be exactly 1: at 0 the message would have leaked, at 2 it would have been
    // destroyed twice.
    OzmManagerEmitMessage(nullptr, new Counted(destroyed));
    EXPECT_EQ(destroyed, 1);
    OzmManagerEmitMessage(nullptr, nullptr);
}

TEST(LogKinds, LiveFromTheFirstManagerToTheLast)
{
    // Made before any manager exists and kept throughout. Its label changes along with the
    // managers, so the label is looked up on each call and not fixed at construction.
    OzmLogMsg warning("OzmLogMsg:Warning");
    EXPECT_STREQ(warning.GetKindLabel().Buffer(), "LOG");
    OzmManager* first = OzmManager::Create();
    OzmManager* second = OzmManager::Create();
    EXPECT_STREQ(warning.GetKindLabel().Buffer(), "WARNING");
    EXPECT_STREQ(OzmLogMsg("OzmLogMsg:Journal").GetKindLabel().Buffer(), "JOURNAL");
    first->Destroy();
    // One manager is still alive, so the kinds must survive the end of the one that was created
    // first.
    EXPECT_STREQ(warning.GetKindLabel().Buffer(), "WARNING");
    second->Destroy();
    EXPECT_STREQ(warning.GetKindLabel().Buffer(), "LOG");
}
}  // namespace
