#include "objects/source_walk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "base/hook_vector.h"
#include "objects/connection_point.h"
#include "objects/object.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"

namespace {
constexpr int kMaxLevel = 255;
// How many sources ahead each link of a source's chain of reads is fetched.
constexpr int kAhead = 8;

// The objects a walk has met: an open-addressed table of pointers that
// doubles before it is half full, so a lookup costs no allocation and no
// walk down the caller's tree.
class MetTable
{
public:
    MetTable() : mSlots(64, nullptr), mCount(0) {}

    // Brings the slot where object's search starts into the cache.
    void Prefetch(const OzmObject* object) const { __builtin_prefetch(&mSlots[Slot(object)]); }

    // Room for count more objects without growing on the way.
    void Reserve(size_t count)
    {
        size_t size = mSlots.size();
        while ((mCount + count) * 2 > size) size *= 2;
        if (size != mSlots.size()) Rehash(size);
    }

    // True when object was not met before.
    bool Add(const OzmObject* object)
    {
        size_t slot = Slot(object);
        while (mSlots[slot])
        {
            if (mSlots[slot] == object) return false;
            slot = (slot + 1) & (mSlots.size() - 1);
        }
        mSlots[slot] = object;
        if (++mCount * 2 > mSlots.size()) Rehash(mSlots.size() * 2);
        return true;
    }

private:
    size_t Slot(const OzmObject* object) const
    {
        const uint64_t key = reinterpret_cast<uintptr_t>(object);
        return size_t((key * 0x9E3779B97F4A7C15ULL) >> 32) & (mSlots.size() - 1);
    }

    void Rehash(size_t size)
    {
        OzmHookVector<const OzmObject*> old(size, nullptr, mSlots.get_allocator());
        old.swap(mSlots);
        for (const OzmObject* object : old)
        {
            if (!object) continue;
            size_t slot = Slot(object);
            while (mSlots[slot]) slot = (slot + 1) & (mSlots.size() - 1);
            mSlots[slot] = object;
        }
    }

    OzmHookVector<const OzmObject*> mSlots;
    size_t mCount;
};

// Puts the objects in address order, in linear time for the usual cases:
// objects made one after the other sit mostly in address order already, in
// a few ascending runs, which are merged pairwise; lists in no order go
// through a radix sort on the address bits that differ among them.
void SortByAddress(OzmHookVector<OzmObject*>& objects)
{
    constexpr size_t kShortList = 256;
    constexpr size_t kMaxRuns = 16;
    constexpr int kDigitBits = 11;
    constexpr size_t kDigits = size_t(1) << kDigitBits;
    const size_t count = objects.size();
    if (count < kShortList)
    {
        std::sort(objects.begin(), objects.end());
        return;
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(objects[0]);
    uintptr_t differ = 0;
    OzmHookVector<size_t> runs(objects.get_allocator());  // where each ascending run starts, then the end
    runs.push_back(0);
    for (size_t i = 1; i < count; ++i)
    {
        differ |= reinterpret_cast<uintptr_t>(objects[i]) ^ first;
        if (objects[i] < objects[i - 1] && runs.size() <= kMaxRuns) runs.push_back(i);
    }
    if (runs.size() == 1) return;
    OzmHookVector<OzmObject*> other(count, nullptr, objects.get_allocator());
    if (runs.size() <= kMaxRuns)
    {
        runs.push_back(count);
        while (runs.size() > 2)
        {
            const size_t last = runs.size() - 1;
            size_t kept = 0;
            for (size_t j = 0; j < last; j += 2)
            {
                const size_t begin = runs[j], middle = runs[j + 1], end = j + 2 <= last ? runs[j + 2] : middle;
                std::merge(objects.begin() + long(begin), objects.begin() + long(middle),
                           objects.begin() + long(middle), objects.begin() + long(end), other.begin() + long(begin));
                runs[kept++] = begin;
            }
            runs[kept++] = count;
            runs.resize(kept);
            objects.swap(other);
        }
        return;
    }
    const int low = __builtin_ctzll(uint64_t(differ));
    const int high = 64 - __builtin_clzll(uint64_t(differ));
    OzmHookVector<size_t> starts(kDigits, 0, objects.get_allocator());
    for (int shift = low; shift < high; shift += kDigitBits)
    {
        std::fill(starts.begin(), starts.end(), 0);
        for (OzmObject* each : objects) ++starts[(reinterpret_cast<uintptr_t>(each) >> shift) & (kDigits - 1)];
        size_t total = 0;
        for (size_t& start : starts)
        {
            const size_t n = start;
            start = total;
            total += n;
        }
        for (OzmObject* each : objects)
            other[starts[(reinterpret_cast<uintptr_t>(each) >> shift) & (kDigits - 1)]++] = each;
        objects.swap(other);
    }
}
}  // namespace

int CollectSourceObjects(void*, OzmObjectSet& set, OzmObject* object, OzmCriteria criteria, int level)
{
    if (!object || level < 1 || level > kMaxLevel) return 0;
    const int before = set.GetCount();

    // Every object met, the start included. A met object is added to the
    // result and queued to be entered unless the set held it before the
    // walk; the start is entered first and added only when a cycle leads
    // back to it. Breadth-first order meets each object by its nearest
    // path first, so it is entered once, with the most steps left.
    MetTable met;
    met.Add(object);
    bool startFound = false;
    OzmHookVector<OzmObject*> queue;
    OzmHookVector<OzmObject*> added;
    queue.push_back(object);

    size_t ringEnd = 1;
    bool enterFound = level > 1;
    // Objects of the last ring are not entered: they are only listed, and
    // the list loses its repeats once sorted, with no table look-up each.
    auto found = [&](OzmObject* source) {
        if (source == object)
        {
            startFound = true;
            return;
        }
        if (!enterFound)
        {
            added.push_back(source);
            return;
        }
        if (!met.Add(source) || (before > 0 && set.Find(source))) return;
        added.push_back(source);
        queue.push_back(source);
    };
    // The sources of one property, read straight off its own connection
    // point: the entries its object and property queries list, without a
    // filtered view looked up for every index. A source root counts when
    // the criteria accept it; a source property, when they accept its
    // owner. Sources in tables without an owner are no objects.
    auto visit = [&](const OzmProperty& property) {
        const OzmConnectionPoint* point = OzmOwnConnectionPoint(property.GetReference());
        if (!point) return;
        const int count = point->GetSrcCount();
        if (enterFound) met.Reserve(size_t(count));
        // Each source costs a chain of dependent reads (its point, the
        // property it stands for, that property's table, the met table):
        // with many sources, each link is fetched some entries ahead, so
        // the reads of one entry overlap those of the next ones.
        auto prefetchAhead = [&](int i) {
            if (i + 4 * kAhead < count) __builtin_prefetch(point->GetSrc(i + 4 * kAhead));
            if (i + 3 * kAhead < count)
                if (const OzmPropertyConnectionPoint* owner = point->GetSrc(i + 3 * kAhead)->GetOwner())
                    __builtin_prefetch(&owner->GetProperty());
            if (i + 2 * kAhead < count)
                if (const OzmPropertyConnectionPoint* owner = point->GetSrc(i + 2 * kAhead)->GetOwner())
                    if (const OzmPropertyTable* sourceTable = owner->GetProperty().mTable)
                        __builtin_prefetch(sourceTable);
            if (i + kAhead < count)
                if (const OzmPropertyConnectionPoint* owner = point->GetSrc(i + kAhead)->GetOwner())
                    if (const OzmPropertyTable* sourceTable = owner->GetProperty().mTable)
                        if (const OzmObject* next = sourceTable->GetOwner()) met.Prefetch(next);
        };
        for (int i = 0; i < count; ++i)
        {
            if (count > kAhead) prefetchAhead(i);
            const OzmConnectionPoint* source = point->GetSrc(i);
            const OzmPropertyConnectionPoint* owner = source ? source->GetOwner() : nullptr;
            if (!owner) continue;
            const OzmPropertyReference& reference = owner->GetProperty();
            OzmObject* sourceObject = reference.mTable ? reference.mTable->GetOwner() : nullptr;
            if (!sourceObject) continue;
            if (criteria.Matches(reference.mId == 0 ? reference : sourceObject->RootProperty.GetReference()))
                found(sourceObject);
        }
    };

    for (size_t next = 0; next < queue.size(); ++next)
    {
        if (next == ringEnd)
        {
            ringEnd = queue.size();
            --level;
            enterFound = level > 1;
        }
        // The objects about to be entered, then their property tables,
        // are fetched some places ahead.
        if (next + 2 * kAhead < queue.size()) __builtin_prefetch(&queue[next + 2 * kAhead]->RootProperty);
        if (next + kAhead < queue.size())
            if (const OzmPropertyTable* table = queue[next + kAhead]->RootProperty.GetTable()) table->Prefetch();
        const OzmProperty root = queue[next]->RootProperty;
        visit(root);
        for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
             property = root.GetNextDescendent(property))
            visit(property);
    }

    if (startFound) added.push_back(object);
    // Objects are added once each: in address order an empty set is built
    // whole, and insertions into a filled one follow the path of the one
    // before.
    SortByAddress(added);
    added.erase(std::unique(added.begin(), added.end()), added.end());
    if (before > 0)
        added.erase(std::remove_if(added.begin(), added.end(), [&](OzmObject* each) { return set.Find(each); }),
                    added.end());
    if (!set.BuildFromSorted(added.data(), int(added.size())))
        for (OzmObject* each : added) set.Insert(each);
    return set.GetCount() - before;
}
