#include "scenegraph/clone_map.h"

#include <functional>

#include "base/hook_new.h"

OzmCloneMap::OzmCloneMap(const OzmCloneMap& other) : OzmCloneSet()
{
    *this = other;
}

OzmCloneMap& OzmCloneMap::operator=(const OzmCloneMap& other)
{
    if (&other == this) return *this;
    Clear();
    for (int i = 0; i < other.mEntries.GetCount(); ++i)
    {
        const Entry& entry = other.mEntries.GetAt(i);
        mEntries.Add({entry.mKey, OzmHookNew<OzmCloneRecord>(*entry.mRecord)});
    }
    return *this;
}

OzmCloneMap::~OzmCloneMap()
{
    Clear();
}

const OzmObject* OzmCloneMap::GetKey(int index) const
{
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index).mKey : nullptr;
}

OzmCloneRecord* OzmCloneMap::GetRecord(int index) const
{
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index).mRecord : nullptr;
}

int OzmCloneMap::Locate(const OzmObject* key, bool* found) const
{
    int low = 0;
    int high = mEntries.GetCount();
    const std::less<const OzmObject*> before;
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (before(mEntries.GetAt(middle).mKey, key))
            low = middle + 1;
        else
            high = middle;
    }
    *found = low < mEntries.GetCount() && mEntries.GetAt(low).mKey == key;
    return low;
}

OzmCloneRecord* OzmCloneMap::Find(const OzmObject* key) const
{
    bool found = false;
    const int index = Locate(key, &found);
    return found ? mEntries.GetAt(index).mRecord : nullptr;
}

bool OzmCloneMap::Add(const OzmObject* key, const OzmCloneRecord& record)
{
    bool found = false;
    const int index = Locate(key, &found);
    if (found) return false;
    OzmCloneRecord* copy = OzmHookNew<OzmCloneRecord>(record);
    if (mEntries.InsertAt(index, {key, copy}) < 0)
    {
        OzmHookDelete(copy);
        return false;
    }
    return true;
}

bool OzmCloneMap::Remove(const OzmObject* key)
{
    bool found = false;
    const int index = Locate(key, &found);
    if (!found) return false;
    OzmHookDelete(mEntries.RemoveAt(index).mRecord);
    return true;
}

void OzmCloneMap::Clear()
{
    for (int i = 0; i < mEntries.GetCount(); ++i) OzmHookDelete(mEntries.GetAt(i).mRecord);
    mEntries.Clear();
}
