#pragma once
// OzmWeightedMapping: a weighted many-to-many relation between two indexed
// sets, the source set and the destination set. Every relation (i, j, w) is
// stored twice, as (j, w) in the list of source element i and as (i, w) in
// the list of destination element j, so both directions are walked
// without a search. The element counts are fixed by the constructor and
// Reset; indices outside them are ignored.

#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/hook_vector.h"

class OzmWeightedMapping : public OzmHookAllocated
{
public:
    enum ESet : int
    {
        eSource = 0,
        eDestination = 1
    };

    // One relation as one side sees it: the element on the other side and
    // the weight.
    struct Element
    {
        int mIndex = 0;
        double mWeight = 0.0;
    };

    OzmWeightedMapping(int sourceCount, int destinationCount);
    OzmWeightedMapping(const OzmWeightedMapping& other);
    // Takes the other's element counts and relations.
    OzmWeightedMapping& operator=(const OzmWeightedMapping& other);
    ~OzmWeightedMapping();

    // Every relation goes; each side then has count empty elements (none
    // for a count of 0 or less).
    void Reset(int sourceCount, int destinationCount);
    // Appends the relation to both sides; nothing when either index is
    // outside its side. Equal pairs are not merged.
    void Add(int sourceIndex, int destinationIndex, double weight);

    int GetElementCount(ESet set) const;
    // 0 for an element outside the side.
    int GetRelationCount(ESet set, int element) const;
    // The relation itself (writes do not reach its mirror); null outside
    // the side or the element's list. Valid until the list grows or goes.
    Element* GetRelation(ESet set, int element, int relation);
    const Element* GetRelation(ESet set, int element, int relation) const;
    // The position of the element's first relation to other; -1 when none.
    int GetRelationIndex(ESet set, int element, int other) const;
    // The weights summed in list order (their absolute values with
    // absolute); 0 without relations.
    double GetRelationSum(ESet set, int element, bool absolute) const;
    // Divides the weights of every element of the side by their sum (0
    // when the sum is 0; the absolute quotient with absolute) and writes
    // each result into the relation's mirror too. The k-th relation from e
    // to j is paired with the k-th from j to e, so repeated pairs stay equal
    // on both sides; a relation without a mirror changes alone.
    void Normalize(ESet set, bool absolute);

private:
    struct List;
    struct Table
    {
        List* mLists = nullptr;
        int mCount = 0;
        // Whether every list runs in index order: 1 yes, 0 no, -1 not
        // known (a relation was handed out for writing).
        int mSorted = 1;
    };

    void Release();
    static bool IsSorted(Table& table);
    static void NormalizeAlongOther(Table& own, Table& other, bool absolute);
    static void NormalizeAlongOwn(Table& own, Table& other, bool absolute);
    static void NormalizeByBuckets(Table& own, Table& other, bool absolute);
    static void Allocate(Table& table, int count);
    static void Append(List& list, int index, double weight);
    const Table& Side(ESet set) const { return set == eSource ? mSource : mDestination; }
    Table& Side(ESet set) { return set == eSource ? mSource : mDestination; }
    const List* ListAt(ESet set, int element) const;

    Table mSource;
    Table mDestination;
};
