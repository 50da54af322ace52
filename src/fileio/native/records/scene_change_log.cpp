/*
 * Records changes to flags and double properties of a scene so that they can be undone after a
 * write. A hide call first tests whether the object or property is out of the file already and
 * logs nothing then, so the restore does not touch what the scene itself kept out. Properties and
 * objects are restored by separate calls, and neither empties the log; Clear does that and gives
 * nothing back. The log holds plain pointers to objects, so these have to live until the restore.
 */
#include "fileio/native/records/scene_change_log.h"

#include "objects/object.h"

// A property the log touched: hidden, made, or given another value
// (mExisted, with the value it had).
struct OzmSceneChangeLog::PropertyEntry : public OzmHookAllocated
{
    OzmObject* mObject = nullptr;
    OzmString mName;
    bool mExisted = false;
    // Holds a value just for a property that existed before; a made one is destroyed instead.
    double mValue = 0.0;
    // How the value, or the eNotSavable flag of a hidden property, was held.
    OzmPropertyFlags::EInheritType mInherit = OzmPropertyFlags::eInherit;
    // A curve node made for the file set eAnimated on a property that
    // did not have it.
    bool mClearAnimated = false;
};

void OzmSceneChangeLog::Clear()
{
    for (int i = 0; i < mHiddenProperties.GetCount(); ++i) delete mHiddenProperties.GetAt(i);
    mHiddenProperties.Clear();
    mHiddenKept.Clear();
    for (int i = 0; i < mChangedProperties.GetCount(); ++i) delete mChangedProperties.GetAt(i);
    mChangedProperties.Clear();
    mHiddenObjects.Clear();
}

void OzmSceneChangeLog::HideProperty(OzmObject* object, const char* name)
{
    OzmProperty property = object->RootProperty.Find(name);
    if (!property.IsValid() || property.GetFlag(OzmPropertyFlags::eNotSavable)) return;
    PropertyEntry* entry = new PropertyEntry;
    entry->mObject = object;
    entry->mName = name;
    // Read before the flag is set, so that it tells how the flag was held until now.
    entry->mInherit = property.GetFlagInheritType(OzmPropertyFlags::eNotSavable);
    mHiddenProperties.Add(entry);
    property.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
}

void OzmSceneChangeLog::HideProperty(const OzmProperty& property)
{
    OzmObject* object = property.GetOzmObject();
    if (!object || !property.IsValid() || property.GetFlag(OzmPropertyFlags::eNotSavable)) return;
    PropertyEntry* entry = new PropertyEntry;
    entry->mObject = object;
    entry->mName = property.GetHierarchicalName();
    entry->mInherit = property.GetFlagInheritType(OzmPropertyFlags::eNotSavable);
    mHiddenProperties.Add(entry);
    OzmProperty hidden = property;
    hidden.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
}

void OzmSceneChangeLog::HideKeptProperty(const OzmProperty& property)
{
    if (!property.IsValid() || property.GetFlag(OzmPropertyFlags::eNotSavable)) return;
    mHiddenKept.Add({property, property.GetFlagInheritType(OzmPropertyFlags::eNotSavable)});
    OzmProperty hidden = property;
    hidden.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
}

void OzmSceneChangeLog::HideObject(OzmObject* object)
{
    if (!object || !object->GetObjectFlags(OzmObject::eSavable)) return;
    object->SetObjectFlags(OzmObject::eSavable, false);
    mHiddenObjects.Add(object);
}

bool OzmSceneChangeLog::UnhideObject(OzmObject* object)
{
    // Taken off the list as well, so that RestoreObjects does not handle it and a later HideObject
    // can log it again.
    const int at = mHiddenObjects.Find(object);
    if (at < 0) return false;
    mHiddenObjects.RemoveAt(at);
    object->SetObjectFlags(OzmObject::eSavable, true);
    return true;
}

bool OzmSceneChangeLog::PrepareDoubleProperty(OzmObject* object, const char* name, bool* existed)
{
    OzmProperty property = object->RootProperty.Find(name);
    PropertyEntry* entry = new PropertyEntry;
    entry->mObject = object;
    entry->mName = name;
    // Noted before the property is made, as afterwards a made one looks like one that was there.
    entry->mExisted = property.IsValid();
    if (entry->mExisted)
    {
        property.Get(&entry->mValue, eOzmDouble);
        entry->mInherit = property.GetValueInheritType();
    }
    else
        property = OzmProperty::Create(object->RootProperty, OzmDoubleDT, name, "");
    if (!property.IsValid())
    {
        delete entry;
        return false;
    }
    if (existed) *existed = entry->mExisted;
    mChangedProperties.Add(entry);
    return true;
}

void OzmSceneChangeLog::ClearAnimatedOnRestore()
{
    // Marks the entry added last, so it has to be called before another property is prepared. The
    // mark has an effect only on a property that existed, as a made one is destroyed.
    if (mChangedProperties.GetCount() > 0) mChangedProperties.GetLast()->mClearAnimated = true;
}

void OzmSceneChangeLog::RestoreProperties()
{
    for (int i = 0; i < mHiddenKept.GetCount(); ++i)
    {
        OzmProperty property = mHiddenKept.GetAt(i).mProperty;
        if (!property.IsValid()) continue;
        // The flag goes first and its inherit type after it, so that the recorded type is what
        // remains.
        property.ModifyFlag(OzmPropertyFlags::eNotSavable, false);
        property.SetFlagInheritType(OzmPropertyFlags::eNotSavable, mHiddenKept.GetAt(i).mInherit);
    }
    for (int i = 0; i < mHiddenProperties.GetCount(); ++i)
    {
        const PropertyEntry* entry = mHiddenProperties.GetAt(i);
        OzmProperty property = entry->mObject->RootProperty.Find(entry->mName.Buffer());
        // Entries logged from a handle hold a hierarchical name, which the search by plain name
        // may not find.
        if (!property.IsValid()) property = entry->mObject->RootProperty.FindHierarchical(entry->mName.Buffer());
        if (!property.IsValid()) continue;
        property.ModifyFlag(OzmPropertyFlags::eNotSavable, false);
        property.SetFlagInheritType(OzmPropertyFlags::eNotSavable, entry->mInherit);
    }
    // Backwards, because one property can be prepared twice. If it held 10, was prepared, set to
    // 30 and prepared again, the entries hold 10 and 30; from last to first the property ends at
    // 10, the other way round it would end at 30.
    for (int i = mChangedProperties.GetCount() - 1; i >= 0; --i)
    {
        const PropertyEntry* entry = mChangedProperties.GetAt(i);
        OzmProperty property = entry->mObject->RootProperty.Find(entry->mName.Buffer());
        if (!property.IsValid()) continue;
        if (entry->mExisted)
        {
            property.Set(&entry->mValue, eOzmDouble);
            property.SetValueInheritType(entry->mInherit);
            if (entry->mClearAnimated) property.ModifyFlag(OzmPropertyFlags::eAnimated, false);
        }
        else
            property.Destroy();
    }
}

void OzmSceneChangeLog::RestoreObjects()
{
    for (int i = 0; i < mHiddenObjects.GetCount(); ++i)
        mHiddenObjects.GetAt(i)->SetObjectFlags(OzmObject::eSavable, true);
}
