#pragma once
// OzmStatistics: the item counts a reader reports for a file (how many
// objects of each kind it holds), as a list of (name, count) pairs.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmStatistics : public OzmHookAllocated
{
public:
    OzmStatistics() = default;
    OzmStatistics(const OzmStatistics& other);
    virtual ~OzmStatistics();

    // Copies every pair of other, in order, in place of this one's.
    OzmStatistics& operator=(const OzmStatistics& other);

    // Removes every item.
    void Reset();
    int GetNbItems() const { return mItemCounts.GetCount(); }
    // False, outputs untouched, for an index outside [0, count).
    bool GetItemPair(int index, OzmString& name, int& count) const;
    // Appends an item (readers fill the table this way); answers its index.
    int AddItem(const char* name, int count);

private:
    OzmArray<OzmString*> mItemNames;
    OzmArray<int> mItemCounts;
};
