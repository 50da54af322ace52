#include "scenegraph/weighted_mapping.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/alloc.h"

// One element's relations, in the order they were added; the storage
// doubles as it fills.
struct OzmWeightedMapping::List
{
    Element* mData;
    int mCount;
    int mCapacity;
};

namespace {
template <class T>
using HookVector = std::vector<T, OzmHookAllocator<T>>;

// Where a relation of the other side sits: its element and its position.
struct Slot
{
    int mElement;
    int mPosition;
};
}  // namespace

OzmWeightedMapping::OzmWeightedMapping(int sourceCount, int destinationCount)
{
    Reset(sourceCount, destinationCount);
}

OzmWeightedMapping::OzmWeightedMapping(const OzmWeightedMapping& other)
{
    *this = other;
}

OzmWeightedMapping& OzmWeightedMapping::operator=(const OzmWeightedMapping& other)
{
    if (&other == this) return *this;
    Reset(other.mSource.mCount, other.mDestination.mCount);
    for (ESet set : {eSource, eDestination})
    {
        const Table& from = other.Side(set);
        Table& to = Side(set);
        for (int i = 0; i < from.mCount; ++i)
        {
            const List& source = from.mLists[i];
            if (source.mCount == 0) continue;
            List& target = to.mLists[i];
            target.mData = static_cast<Element*>(OzmMemAlloc(OzmMemCheckedSize(size_t(source.mCount), sizeof(Element))));
            std::memcpy(static_cast<void*>(target.mData), source.mData, size_t(source.mCount) * sizeof(Element));
            target.mCount = target.mCapacity = source.mCount;
        }
    }
    return *this;
}

OzmWeightedMapping::~OzmWeightedMapping()
{
    Release();
}

void OzmWeightedMapping::Release()
{
    for (Table* table : {&mSource, &mDestination})
    {
        for (int i = 0; i < table->mCount; ++i) OzmMemFreeIfSet(table->mLists[i].mData);
        OzmMemFreeIfSet(table->mLists);
        table->mLists = nullptr;
        table->mCount = 0;
    }
}

void OzmWeightedMapping::Allocate(Table& table, int count)
{
    if (count <= 0) return;
    table.mLists = static_cast<List*>(OzmMemCalloc(size_t(count), sizeof(List)));
    table.mCount = count;
}

void OzmWeightedMapping::Reset(int sourceCount, int destinationCount)
{
    Release();
    Allocate(mSource, sourceCount);
    Allocate(mDestination, destinationCount);
}

void OzmWeightedMapping::Append(List& list, int index, double weight)
{
    if (list.mCount == list.mCapacity)
    {
        const int capacity = list.mCapacity > 0 ? list.mCapacity * 2 : 1;
        if (capacity <= list.mCapacity) throw std::bad_alloc();
        list.mData = static_cast<Element*>(
            OzmMemRealloc(list.mData, OzmMemCheckedSize(size_t(capacity), sizeof(Element))));
        list.mCapacity = capacity;
    }
    list.mData[list.mCount].mIndex = index;
    list.mData[list.mCount].mWeight = weight;
    ++list.mCount;
}

void OzmWeightedMapping::Add(int sourceIndex, int destinationIndex, double weight)
{
    if (sourceIndex < 0 || sourceIndex >= mSource.mCount) return;
    if (destinationIndex < 0 || destinationIndex >= mDestination.mCount) return;
    List& source = mSource.mLists[sourceIndex];
    List& destination = mDestination.mLists[destinationIndex];
    // Room on both sides first, so a failed allocation leaves no half pair.
    Append(source, destinationIndex, weight);
    try
    {
        Append(destination, sourceIndex, weight);
    }
    catch (...)
    {
        --source.mCount;
        throw;
    }
}

int OzmWeightedMapping::GetElementCount(ESet set) const
{
    return Side(set).mCount;
}

const OzmWeightedMapping::List* OzmWeightedMapping::ListAt(ESet set, int element) const
{
    const Table& table = Side(set);
    return element >= 0 && element < table.mCount ? &table.mLists[element] : nullptr;
}

int OzmWeightedMapping::GetRelationCount(ESet set, int element) const
{
    const List* list = ListAt(set, element);
    return list ? list->mCount : 0;
}

const OzmWeightedMapping::Element* OzmWeightedMapping::GetRelation(ESet set, int element, int relation) const
{
    const List* list = ListAt(set, element);
    if (!list || relation < 0 || relation >= list->mCount) return nullptr;
    return &list->mData[relation];
}

OzmWeightedMapping::Element* OzmWeightedMapping::GetRelation(ESet set, int element, int relation)
{
    return const_cast<Element*>(static_cast<const OzmWeightedMapping*>(this)->GetRelation(set, element, relation));
}

int OzmWeightedMapping::GetRelationIndex(ESet set, int element, int other) const
{
    const List* list = ListAt(set, element);
    if (!list) return -1;
    for (int i = 0; i < list->mCount; ++i)
        if (list->mData[i].mIndex == other) return i;
    return -1;
}

double OzmWeightedMapping::GetRelationSum(ESet set, int element, bool absolute) const
{
    const List* list = ListAt(set, element);
    if (!list) return 0.0;
    double sum = 0.0;
    if (absolute)
        for (int i = 0; i < list->mCount; ++i) sum += std::fabs(list->mData[i].mWeight);
    else
        for (int i = 0; i < list->mCount; ++i) sum += list->mData[i].mWeight;
    return sum;
}

void OzmWeightedMapping::Normalize(ESet set, bool absolute)
{
    Table& own = Side(set);
    Table& other = Side(set == eSource ? eDestination : eSource);
    if (own.mCount == 0) return;

    // The other side's relations bucketed by the element of this side they
    // name (a counting sort): bucket e lists them by other element, then by
    // position, so the k-th relation of j to e is the k-th entry of j there.
    HookVector<int> start(size_t(own.mCount) + 1, 0);
    for (int j = 0; j < other.mCount; ++j)
    {
        const List& list = other.mLists[j];
        for (int p = 0; p < list.mCount; ++p)
        {
            const int e = list.mData[p].mIndex;
            if (e >= 0 && e < own.mCount) ++start[size_t(e) + 1];
        }
    }
    for (int e = 0; e < own.mCount; ++e) start[size_t(e) + 1] += start[size_t(e)];
    HookVector<Slot> slots(static_cast<size_t>(start[size_t(own.mCount)]));
    {
        HookVector<int> next(start.begin(), start.end() - 1);
        for (int j = 0; j < other.mCount; ++j)
        {
            const List& list = other.mLists[j];
            for (int p = 0; p < list.mCount; ++p)
            {
                const int e = list.mData[p].mIndex;
                if (e >= 0 && e < own.mCount) slots[size_t(next[size_t(e)]++)] = {j, p};
            }
        }
    }

    // Per other element: the next unused entry of it in the current bucket,
    // valid while its stamp names the current element.
    HookVector<int> cursor(size_t(other.mCount), 0);
    HookVector<int> stamp(size_t(other.mCount), -1);
    for (int e = 0; e < own.mCount; ++e)
    {
        List& list = own.mLists[e];
        if (list.mCount == 0) continue;
        const double sum = GetRelationSum(set, e, absolute);
        const int first = start[size_t(e)];
        const int end = start[size_t(e) + 1];
        for (int s = first; s < end; ++s)
        {
            const int j = slots[size_t(s)].mElement;
            if (stamp[size_t(j)] != e)
            {
                stamp[size_t(j)] = e;
                cursor[size_t(j)] = s;
            }
        }
        for (int q = 0; q < list.mCount; ++q)
        {
            Element& relation = list.mData[q];
            double weight = sum == 0.0 ? 0.0 : relation.mWeight / sum;
            if (absolute) weight = std::fabs(weight);
            relation.mWeight = weight;
            const int j = relation.mIndex;
            if (j < 0 || j >= other.mCount || stamp[size_t(j)] != e) continue;
            const int s = cursor[size_t(j)];
            if (s >= end || slots[size_t(s)].mElement != j) continue;
            other.mLists[j].mData[slots[size_t(s)].mPosition].mWeight = weight;
            cursor[size_t(j)] = s + 1;
        }
    }
}
