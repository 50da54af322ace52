#pragma once
// OzmObject: the base of everything that lives in a scene. This is the part
// the property layer relies on: the owner of an object's property table,
// its name, its flags and its answer to property reads and writes. Creation
// through the class registry, teardown, connections and events come with
// the object model's object issue.

#include "base/name_handler.h"
#include "objects/class_id.h"
#include "objects/property.h"

class OzmManager;

class OzmObject
{
public:
    enum EObjectFlag
    {
        eNone = 0,
        eInitialized = 1 << 0,
        eSystem = 1 << 1,
        eSavable = 1 << 2,
        eSelected = 1 << 3,
        eHidden = 1 << 4,
        eContentLoaded = 1 << 5,
        eDontLocalize = 1 << 6
    };

    // What OnPropertyEvent is told.
    enum EPropertyEvent
    {
        eBeforeSetValue = 0,
        eAfterSetValue = 1,
        eBeforeGetValue = 2
    };

    static OzmClassId ClassId;

    // Flags eSavable and eContentLoaded; no properties until the object is
    // initialised through its class.
    OzmObject(OzmManager* manager, const char* name);
    virtual ~OzmObject();
    OzmObject(const OzmObject&) = delete;
    OzmObject& operator=(const OzmObject&) = delete;

    virtual OzmClassId GetClassId() const { return ClassId; }
    // Asked before a property of this object is written or read (false
    // refuses it) and told after a write. The object must carry
    // eInitialized to be asked.
    virtual bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property);

    const char* GetName() const { return mName.GetCurrentName(); }
    OzmManager* GetManager() const { return mManager; }

    // True when any of the bits of flag is set.
    bool GetObjectFlags(EObjectFlag flag) const { return (mFlags & unsigned(flag)) != 0; }
    void SetObjectFlags(EObjectFlag flag, bool value);

    // The root of this object's properties.
    OzmProperty RootProperty;

private:
    OzmNameHandler mName;
    OzmManager* mManager;
    unsigned mFlags;
};
