#pragma once
// OzmSceneChangeLog: the changes a native writer makes to the scene for one
// write and undoes right after it: objects kept out of the file (eSavable
// cleared), properties kept out of it (eNotSavable set), and double
// properties made or overwritten for it. Each write keeps its own log, so
// writes of different scenes never share one.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/property.h"

class OzmObject;

class OzmSceneChangeLog : public OzmHookAllocated
{
public:
    OzmSceneChangeLog() = default;
    ~OzmSceneChangeLog() { Clear(); }
    OzmSceneChangeLog(const OzmSceneChangeLog&) = delete;
    OzmSceneChangeLog& operator=(const OzmSceneChangeLog&) = delete;

    // Keeps the object's property of that name out of the file; nothing for
    // a missing property or one that is out already.
    void HideProperty(OzmObject* object, const char* name);
    // The same for a property of any depth, found again by its hierarchical name.
    void HideProperty(const OzmProperty& property);
    // The same for a property that stays in its table through the write (a
    // class property): kept by its handle, so neither hiding nor restoring
    // searches by name or allocates per property.
    void HideKeptProperty(const OzmProperty& property);
    // Keeps a savable object out of the file; nothing for null or an object
    // that is out already.
    void HideObject(OzmObject* object);
    // Gives back an object this log hid; false for any other.
    bool UnhideObject(OzmObject* object);
    bool IsHidden(const OzmObject* object) const { return mHiddenObjects.Find(const_cast<OzmObject*>(object)) >= 0; }

    // The object's double property of that name, made when it has none;
    // the restore gives back its value or destroys it. False when it could
    // not be made. existed tells which.
    bool PrepareDoubleProperty(OzmObject* object, const char* name, bool* existed = nullptr);
    // The restore clears eAnimated on the last prepared property.
    void ClearAnimatedOnRestore();

    // Gives back the hidden and the prepared properties (the latter from the
    // last to the first).
    void RestoreProperties();
    // Makes the hidden objects savable again.
    void RestoreObjects();
    // Forgets everything without restoring.
    void Clear();

private:
    struct PropertyEntry;
    struct KeptEntry
    {
        OzmProperty mProperty;
        OzmPropertyFlags::EInheritType mInherit;
    };

    OzmArray<PropertyEntry*> mHiddenProperties;
    OzmArray<KeptEntry> mHiddenKept;
    OzmArray<PropertyEntry*> mChangedProperties;
    OzmArray<OzmObject*> mHiddenObjects;
};
