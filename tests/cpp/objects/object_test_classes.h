#pragma once
// Small object classes for the object and connection tests, registered in
// a live manager the way built-in classes are.

#include <functional>
#include <vector>

#include "objects/manager.h"
#include "objects/object.h"

// An object with a "Size" (double, default 1) and a "Url" property that
// records what it is told.
class TestThing : public OzmObject
{
public:
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new TestThing(manager, name), source);
    }
    static TestThing* Make(OzmManager* manager, const char* name)
    {
        return static_cast<TestThing*>(ClassId.Create(manager, name, nullptr));
    }

    void DefineProperties(bool force) override
    {
        sDefined.push_back(force);
        bool found = false;
        Size = OzmProperty::Create(RootProperty, OzmDoubleDT, "Size", "", true, &found);
        if (force || !found)
        {
            double one = 1.0;
            Size.Set(&one, eOzmDouble, false);
        }
        OzmProperty::Create(RootProperty, OzmStringDT, "Url");
    }

    bool OnConnectionEvent(const OzmConnectionEvent& event) override
    {
        mConnectionEvents.push_back(int(event.GetType()) * 10 + event.GetSide());
        if (mOnEvent) mOnEvent(event);
        if (event.GetType() == OzmConnectionEvent::eBeforeConnect && mDestroyOnBeforeConnect)
        {
            OzmObject* gone = mDestroyOnBeforeConnect;
            mDestroyOnBeforeConnect = nullptr;
            const bool self = gone == this;
            gone->Destroy();
            if (self) return true;
        }
        if (event.GetType() == OzmConnectionEvent::eAskConnect) return !mVetoConnect;
        if (event.GetType() == OzmConnectionEvent::eAskDisconnect) return !mVetoDisconnect;
        return OzmObject::OnConnectionEvent(event);
    }

    OzmProperty Size;
    std::vector<int> mConnectionEvents;  // type * 10 + side
    bool mVetoConnect = false;
    bool mVetoDisconnect = false;
    // Run after each event is recorded (it may destroy other objects).
    std::function<void(const OzmConnectionEvent&)> mOnEvent;
    // Destroyed (this object too) when told that a connect is about to be made.
    OzmObject* mDestroyOnBeforeConnect = nullptr;
    static inline std::vector<bool> sDefined;  // force flag of each declaration

protected:
    TestThing(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

// A class derived from TestThing.
class TestSubThing : public TestThing
{
public:
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new TestSubThing(manager, name), source);
    }
    static TestSubThing* Make(OzmManager* manager, const char* name)
    {
        return static_cast<TestSubThing*>(ClassId.Create(manager, name, nullptr));
    }

protected:
    TestSubThing(OzmManager* manager, const char* name) : TestThing(manager, name) {}
};

// A live manager with the test classes registered.
struct ObjectFixture
{
    ObjectFixture()
    {
        mManager = OzmManager::Create();
        TestThing::ClassId = mManager->RegisterClass("TestThing", OzmObject::ClassId, &TestThing::Allocate);
        TestSubThing::ClassId = mManager->RegisterClass("TestSubThing", TestThing::ClassId, &TestSubThing::Allocate);
        TestThing::sDefined.clear();
    }
    ~ObjectFixture()
    {
        mManager->Destroy();
        TestThing::ClassId = OzmClassId();
        TestSubThing::ClassId = OzmClassId();
    }
    ObjectFixture(const ObjectFixture&) = delete;
    ObjectFixture& operator=(const ObjectFixture&) = delete;

    OzmManager* mManager = nullptr;
};
