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
            target.mData =
                static_cast<Element*>(OzmMemAlloc(OzmMemCheckedSize(size_t(source.mCount), sizeof(Element))));
            std::memcpy(static_cast<void*>(target.mData), source.mData, size_t(source.mCount) * sizeof(Element));
            target.mCount = target.mCapacity = source.mCount;
        }
        to.mSorted = from.mSorted;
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
        table->mSorted = 1;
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
        list.mData =
            static_cast<Element*>(OzmMemRealloc(list.mData, OzmMemCheckedSize(size_t(capacity), sizeof(Element))));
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
    if (source.mCount > 0 && source.mData[source.mCount - 1].mIndex > destinationIndex && mSource.mSorted == 1)
        mSource.mSorted = 0;
    if (destination.mCount > 0 && destination.mData[destination.mCount - 1].mIndex > sourceIndex &&
        mDestination.mSorted == 1)
        mDestination.mSorted = 0;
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
    // The caller may change the index.
    mSource.mSorted = mDestination.mSorted = -1;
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

namespace {
double Normalized(double weight, double sum, bool absolute)
{
    const double value = sum == 0.0 ? 0.0 : weight / sum;
    return absolute ? std::fabs(value) : value;
}
}  // namespace

bool OzmWeightedMapping::IsSorted(Table& table)
{
    if (table.mSorted >= 0) return table.mSorted == 1;
    table.mSorted = 1;
    for (int e = 0; e < table.mCount && table.mSorted; ++e)
    {
        const List& list = table.mLists[e];
        for (int q = 1; q < list.mCount; ++q)
            if (list.mData[q].mIndex < list.mData[q - 1].mIndex)
            {
                table.mSorted = 0;
                break;
            }
    }
    return table.mSorted == 1;
}

void OzmWeightedMapping::Normalize(ESet set, bool absolute)
{
    Table& own = Side(set);
    Table& other = Side(set == eSource ? eDestination : eSource);
    if (own.mCount == 0) return;
    // With sorted lists on one side, the k-th relation from e to j and the
    // k-th from j to e are met in step by a cursor per element of that
    // side, while the other side is walked in order. The walk goes over
    // the side with more (so shorter) lists, which keeps the cursors few.
    const bool ownSorted = IsSorted(own);
    if (ownSorted && other.mCount >= own.mCount)
        NormalizeAlongOther(own, other, absolute);
    else if (IsSorted(other))
        NormalizeAlongOwn(own, other, absolute);
    else if (ownSorted)
        NormalizeAlongOther(own, other, absolute);
    else
        NormalizeByBuckets(own, other, absolute);
}

namespace {
// Lines ahead of a cursor that are asked for early: the cursors move
// through many lists at once, more than the hardware follows by itself.
constexpr int kAhead = 8;

double SumOf(const OzmWeightedMapping::Element* data, int count, bool absolute)
{
    double sum = 0.0;
    if (absolute)
        for (int i = 0; i < count; ++i) sum += std::fabs(data[i].mWeight);
    else
        for (int i = 0; i < count; ++i) sum += data[i].mWeight;
    return sum;
}
}  // namespace

// This side's lists are sorted: walk the other side in order, each of this
// side's elements keeping the position of its next relation. Every sum is
// taken before any weight changes.
void OzmWeightedMapping::NormalizeAlongOther(Table& own, Table& other, bool absolute)
{
    OzmHookVector<double> sums(size_t(own.mCount));
    for (int e = 0; e < own.mCount; ++e) sums[size_t(e)] = SumOf(own.mLists[e].mData, own.mLists[e].mCount, absolute);
    OzmHookVector<int> cursor(size_t(own.mCount), 0);
    for (int j = 0; j < other.mCount; ++j)
    {
        List& mirrors = other.mLists[j];
        for (int p = 0; p < mirrors.mCount; ++p)
        {
            const int e = mirrors.mData[p].mIndex;
            if (e < 0 || e >= own.mCount) continue;
            List& list = own.mLists[e];
            const double sum = sums[size_t(e)];
            int c = cursor[size_t(e)];
            // Relations to elements before j have no mirror left.
            for (; c < list.mCount && list.mData[c].mIndex < j; ++c)
                list.mData[c].mWeight = Normalized(list.mData[c].mWeight, sum, absolute);
            if (c < list.mCount && list.mData[c].mIndex == j)
            {
                if (c + kAhead < list.mCount) __builtin_prefetch(&list.mData[c + kAhead], 1);
                const double weight = Normalized(list.mData[c].mWeight, sum, absolute);
                list.mData[c].mWeight = weight;
                mirrors.mData[p].mWeight = weight;
                ++c;
            }
            cursor[size_t(e)] = c;
        }
    }
    for (int e = 0; e < own.mCount; ++e)
    {
        List& list = own.mLists[e];
        for (int c = cursor[size_t(e)]; c < list.mCount; ++c)
            list.mData[c].mWeight = Normalized(list.mData[c].mWeight, sums[size_t(e)], absolute);
    }
}

// The other side's lists are sorted: walk this side in order, each of the
// other side's elements keeping the position of its next relation.
void OzmWeightedMapping::NormalizeAlongOwn(Table& own, Table& other, bool absolute)
{
    OzmHookVector<int> cursor(size_t(other.mCount), 0);
    for (int e = 0; e < own.mCount; ++e)
    {
        List& list = own.mLists[e];
        const double sum = SumOf(list.mData, list.mCount, absolute);
        for (int q = 0; q < list.mCount; ++q)
        {
            Element& relation = list.mData[q];
            const double weight = Normalized(relation.mWeight, sum, absolute);
            relation.mWeight = weight;
            const int j = relation.mIndex;
            if (j < 0 || j >= other.mCount) continue;
            List& mirrors = other.mLists[j];
            int c = cursor[size_t(j)];
            while (c < mirrors.mCount && mirrors.mData[c].mIndex < e) ++c;
            if (c < mirrors.mCount && mirrors.mData[c].mIndex == e)
            {
                if (c + kAhead < mirrors.mCount) __builtin_prefetch(&mirrors.mData[c + kAhead], 1);
                mirrors.mData[c++].mWeight = weight;
            }
            cursor[size_t(j)] = c;
        }
    }
}

// Neither side is sorted: the other side's relations are bucketed by the
// element of this side they name (a counting sort), so bucket e lists them
// by other element, then by position, and the k-th relation of j to e is
// the k-th entry of j there.
void OzmWeightedMapping::NormalizeByBuckets(Table& own, Table& other, bool absolute)
{
    OzmHookVector<int> start(size_t(own.mCount) + 1, 0);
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
    OzmHookVector<Slot> slots(static_cast<size_t>(start[size_t(own.mCount)]));
    {
        OzmHookVector<int> next(start.begin(), start.end() - 1);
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
    OzmHookVector<int> cursor(size_t(other.mCount), 0);
    OzmHookVector<int> stamp(size_t(other.mCount), -1);
    for (int e = 0; e < own.mCount; ++e)
    {
        List& list = own.mLists[e];
        if (list.mCount == 0) continue;
        const double sum = SumOf(list.mData, list.mCount, absolute);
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
            const double weight = Normalized(relation.mWeight, sum, absolute);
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
