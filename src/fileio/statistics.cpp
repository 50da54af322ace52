/*
 * Keeps name and count pairs in two parallel arrays, where one index addresses both halves of an
 * item. The names are heap strings this object owns, so copying rebuilds them through AddItem and
 * Reset deletes them.
 */
#include "fileio/statistics.h"

OzmStatistics::OzmStatistics(const OzmStatistics& other) : OzmHookAllocated()
{
    *this = other;
}

OzmStatistics::~OzmStatistics()
{
    Reset();
}

OzmStatistics& OzmStatistics::operator=(const OzmStatistics& other)
{
    if (this == &other) return *this;
    Reset();
    for (int i = 0; i < other.GetNbItems(); ++i)
        AddItem(other.mItemNames.GetAt(i)->Buffer(), other.mItemCounts.GetAt(i));
    return *this;
}

void OzmStatistics::Reset()
{
    for (int i = 0; i < mItemNames.GetCount(); ++i) OzmHookDelete(mItemNames.GetAt(i));
    mItemNames.Clear();
    mItemCounts.Clear();
}

bool OzmStatistics::GetItemPair(int index, OzmString& name, int& count) const
{
    if (index < 0 || index >= GetNbItems()) return false;
    name = *mItemNames.GetAt(index);
    count = mItemCounts.GetAt(index);
    return true;
}

int OzmStatistics::AddItem(const char* name, int count)
{
    OzmString* copy = OzmHookNew<OzmString>(name ? name : "");
    try
    {
        mItemNames.Add(copy);
    }
    catch (...)
    {
        OzmHookDelete(copy);
        throw;
    }
    // The name is already in its array, so a failed append here takes it out again; otherwise the
    // arrays would differ in length.
    try
    {
        return mItemCounts.Add(count);
    }
    catch (...)
    {
        OzmHookDelete(mItemNames.RemoveLast());
        throw;
    }
}
